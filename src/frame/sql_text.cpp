/*
 * Prepares and checks text for SQL; the upper-casing and the identifier check treat a two-byte
 * code page 936 character as one unit.
 */
#include "frame/sql_text.h"

namespace travik {
namespace {

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c != 0xFF; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string DoubleQuotes(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  for (char c : value) {
    out += c;
    // O'Brien becomes O''Brien. Scanning single bytes works for two-byte text too, because a trail
    // byte is at least 0x40 and a quote is 0x27.
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string UpperCase936(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(c)) {
      // A trail byte may lie in 0x61..0x7A, the range of a..z; changing it would yield a different
      // character.
      ++i;  // skip the trail byte
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (IsLeadByte(c)) {
      // A two-byte character: its trail byte is 0x40..0xFE except 0x7F.
      if (i + 1 >= name.size()) return false;
      unsigned char trail = static_cast<unsigned char>(name[i + 1]);
      if (trail < 0x40 || trail == 0x7F || trail == 0xFF) return false;
      ++i;
      continue;
    }
    // Digits, _, $ and # may not come first: A1 passes, 1A and _A fail.
    bool ok = IsAsciiLetter(c) || (i > 0 && (IsDigit(c) || c == '_' || c == '$' || c == '#'));
    if (!ok) return false;
  }
  return true;
}

}  // namespace travik
