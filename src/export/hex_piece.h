// The text form of a piece of a long value.
#pragma once

#include <cstddef>
#include <string>

namespace travik {

// Bytes per piece of a long value.
constexpr long PIECE_BYTES = 500;

// Every byte as two lowercase hexadecimal digits, high digit first: 00 0a ff -> "000aff".
std::string HexPiece(const unsigned char* bytes, size_t count);

}  // namespace travik
