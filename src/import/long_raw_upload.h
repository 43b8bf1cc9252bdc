// Rebuilding a long value (RAW or LONG RAW) from the hexadecimal pieces that the export filed
// in the transfer file's longinfo, and appending it to a new server row.
#pragma once

#include <functional>
#include <string>

namespace travik {

class ODynaset;

// One byte from a pair of hexadecimal digits (either case). A text that is not two characters
// long shows "编码出错!" and gives 0x30; each character that is not a digit shows "解码出错!"
// and adds no bits, so one good digit gives its own value and two bad ones give 0.
unsigned char HexPairToByte(const std::string& pair);

// Called with each piece of a value in pieceorder; returning false stops the reading.
using PieceSink = std::function<bool(const std::string& piece)>;

// Hands every piece filed under the value id idText to sink, in ascending pieceorder, one at a
// time, so that the value is never held whole. An id that is not a decimal integer (blanks
// around it allowed) has no pieces. False when sink stopped the reading. A transfer-file
// failure is thrown as CDaoException.
bool ReadLongPieces(const std::string& idText, const PieceSink& sink);

// Appends the value filed under idText to the long column of the new row of rows, decoded in
// chunks of at most 500 bytes. Empty on success; otherwise the message that ends the row
// upload (the row must then not be written). table names the source in messages.
std::string UploadLongValue(ODynaset& rows, const std::string& longColumn,
                            const std::string& idText, const std::string& table);

}  // namespace travik
