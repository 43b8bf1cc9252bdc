// The server's column catalogue and primary key of an exported table, recorded in the
// transfer file's tableinfo and tablepk.
#pragma once

#include <string>

namespace travik {

// Replaces table's rows in tableinfo and tablepk. Empty on success, otherwise the message
// that ends the export (also when the table has no primary key).
std::string CaptureSchema(const std::string& table);

}  // namespace travik
