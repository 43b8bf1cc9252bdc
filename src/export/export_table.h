// Export of one server table into the transfer file.
#pragma once

#include <string>

namespace travik {

// table as the caller gave it; where is the row condition, empty for all rows. Empty on
// success, otherwise the message for the host.
std::string ExportTable(const std::string& table, const std::string& where);

// The transfer-file half of an export, once the request has been checked and the schema
// captured: the earlier copy of table dropped, the new copy created and filled.
std::string RebuildMdbTable(const std::string& table, const std::string& where);

}  // namespace travik
