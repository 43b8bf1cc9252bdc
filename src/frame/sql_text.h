// Pieces of the SQL texts that the export and import build.
#pragma once

#include <string>
#include <string_view>

namespace travik {

// value with every single quote doubled, for placing between single quotes.
std::string DoubleQuotes(std::string_view value);

// The text upper-cased in its ASCII letters; the bytes of two-byte 936 characters (whose trail
// byte can look like an ASCII letter) are kept as they are.
std::string UpperCase936(std::string_view text);

// Names go into SQL unquoted, so they must be plain identifiers: a letter first (a two-byte 936
// character counts as a letter), then letters, digits, '_', '$' or '#', at most 128 bytes.
bool IsPlainIdentifier(std::string_view name);

}  // namespace travik
