// The check that no source row's primary key is already in the server table.
#pragma once

#include <string>
#include <vector>

namespace travik {

struct KeyColumn {
  std::string name;
  std::string type;  // the coltype recorded in tableinfo
};

// The key values of one source row as texts, one per key column, in key-column order.
using KeyValues = std::vector<std::string>;

// True for an optional sign, digits with at most one decimal point among them, and an optional
// exponent (E or e, optional sign, digits); blanks around it allowed.
bool IsNumericLiteral(const std::string& text);

// The row's condition on the key, "A=1 AND B='x'": a column of type exactly NUMBER or INTEGER
// compares with the value unquoted, any other with a character literal. Empty on success;
// otherwise the message that refuses a value of a NUMBER or INTEGER column that is not a
// numeric literal (table names the source in it).
std::string KeyCondition(const std::vector<KeyColumn>& key, const KeyValues& values,
                         const std::string& table, std::string* condition);

// Empty when no row of the transfer-file table source has a key that the server table
// destination already holds; otherwise the message that refuses the import.
std::string CheckKeyConflicts(const std::string& source, const std::string& destination);

}  // namespace travik
