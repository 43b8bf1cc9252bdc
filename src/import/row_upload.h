// Uploading every row of a transfer-file table into a server table.
#pragma once

#include <string>

namespace travik {

// Inserts every row of the transfer-file table source into the server table destination, each
// by an update of its own; the value of destination's long column is rebuilt from its pieces.
// Empty when every row was written; otherwise the message, the rows written before it staying.
std::string UploadRows(const std::string& source, const std::string& destination);

}  // namespace travik
