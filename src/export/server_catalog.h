// Lookups in the server's catalogue that more than one step of the export needs.
#pragma once

#include <string>
#include <vector>

namespace travik {

// True when table has a primary key with at least one column: keyColumns is then replaced by
// the key's column names in key position order. False when there is no key or a catalogue
// query cannot be opened; keyColumns is then left as it was.
bool GetOraclePkColumns(const std::string& table, std::vector<std::string>& keyColumns);

// The table's long column: its first RAW or LONG RAW column as the catalogue lists them, or
// the empty text when it has none. A catalogue query that cannot be opened is shown in a
// message box and counts as no long column.
std::string GetOracleLongColumns(const std::string& table);

}  // namespace travik
