// Uploading every row of a transfer-file table into a server table.
#pragma once

#include <string>

namespace travik {

// Inserts every row of the transfer-file table source into the server table destination, in
// batches of rows; the value of destination's long column is rebuilt from its pieces. Empty
// when every row was written; otherwise the message (for a row the server refuses, that row's
// own error text), the rows before the failing one staying and no later row written.
std::string UploadRows(const std::string& source, const std::string& destination);

}  // namespace travik
