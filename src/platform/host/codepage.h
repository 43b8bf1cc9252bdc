// Conversion between code page 936 (GBK), the library's text at its interfaces, and UTF-8,
// the text of SQLite files and of the terminal.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace travik {

// A text that cannot be converted. The message names the offending byte offset; callers add
// what the text was (a value, a name, the SQL).
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Both throw ConversionError on a byte sequence that has no counterpart; nothing is ever
// replaced silently.
std::string Cp936ToUtf8(std::string_view text);
std::string Utf8ToCp936(std::string_view text);

// The longest prefix of a 936 text that has at most maxBytes bytes and does not end in the
// middle of a two-byte character.
std::string_view Cp936Prefix(std::string_view text, size_t maxBytes);

// True when text is pure ASCII, which is the same in both encodings.
bool IsAscii(std::string_view text);

}  // namespace travik
