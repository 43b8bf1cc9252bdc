// The checks that an export request passes on the server before the transfer file is touched.
#pragma once

#include <string>

namespace travik {

// table is the upper-cased name, where the caller's condition. Empty when the table may be
// exported: it is no bookkeeping table of the transfer file, the server has a table of that
// name, its name and column names are plain identifiers, and the selection has rows.
// Otherwise the message that ends the export.
std::string CheckExportRequest(const std::string& table, const std::string& where);

}  // namespace travik
