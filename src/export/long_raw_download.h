// The values of a table's long column (its first RAW or LONG RAW column), carried into the
// transfer file's longinfo as numbered pieces of hexadecimal text.
#pragma once

#include <string>
#include <vector>

namespace travik {

class ODynaset;

// Adds a text field of size 15 named longColumn to the copy of table, unless it has one.
// Empty on success, otherwise the engine's text.
std::string EnsureLongField(const std::string& table, const std::string& longColumn);

// The conditions that find the server's current row (with the caller's condition and the
// long value not null) and its copy in the transfer file, from the row's key values.
struct LongKeyConditions {
  std::string server;
  std::string file;
};
LongKeyConditions BuildKeyConditions(const std::vector<std::string>& keyColumns,
                                     const std::string& where, const std::string& longColumn,
                                     const ODynaset& row);

// Carries the long value of the server row on which row stands: draws a value id, splits the
// value into the server's transient longinfo, copies the pieces into the file's longinfo and
// writes the id into the copied row. where is the caller's condition (possibly empty). Empty
// on success, otherwise the message that ends the export. A transfer-file failure while the
// pieces are copied is thrown (CDaoException) to the caller's per-row handler.
std::string DownLong(const std::string& table, const std::string& longColumn,
                     const std::vector<std::string>& keyColumns, const std::string& where,
                     const ODynaset& row);

// Splits the single value that sql selects into the server's transient longinfo under id,
// after removing any pieces filed there under id (the caller has claimed the table, see
// TransientLongTableClaim). A select that finds no row leaves no piece and succeeds.
std::string SplitLong(const std::string& sql, int id);

// Copies the transient pieces of id into the transfer file's longinfo, replacing pieces that
// it held under id. False when the server's pieces cannot be queried.
bool CopyLongPieces(int id);

}  // namespace travik
