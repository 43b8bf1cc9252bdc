/*
 * Turns a piece's bytes into text twice as long, so a full 500-byte piece gives 1000 characters.
 */
#include "export/hex_piece.h"

namespace travik {

std::string HexPiece(const unsigned char* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(count * 2, '0');
  for (size_t i = 0; i < count; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace travik
