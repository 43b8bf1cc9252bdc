// Export of one server table into the transfer file.
#pragma once

#include <string>

namespace travik {

// table as the caller gave it; where is the row condition, empty for all rows.
std::string ExportTable(const std::string& table, const std::string& where);

}  // namespace travik
