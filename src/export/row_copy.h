// The rows of a server table copied into its copy in the transfer file.
#pragma once

#include <string>

namespace travik {

// Copies every row of table that where selects (all rows when where is empty) as text, and
// carries the values of the table's long column. Empty on success, otherwise the message that
// ends the export; rows stored before a failure stay.
std::string DownloadRows(const std::string& table, const std::string& where);

}  // namespace travik
