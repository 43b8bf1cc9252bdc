// The copy of a server table in the transfer file: a text or memo field per column, and an
// index on the primary-key columns.
#pragma once

#include <string>

namespace travik {

// The field that a server column of type word dataType and length dataLength gets.
struct MdbFieldType {
  short type;
  long size;
};
MdbFieldType MdbFieldFor(const std::string& dataType, int dataLength);

// Creates the copy of table (the earlier copy is already gone). Empty on success, otherwise
// the message that ends the export.
std::string CreateMdbTable(const std::string& table);

// The key columns of table for the index: "[A]" or "[A],[B]". False when there is no key.
bool GetPkIndexColumns(const std::string& table, std::string& indexColumns);

}  // namespace travik
