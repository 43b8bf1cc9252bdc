// How a DAO field type lives in an SQLite file, and how values cross between the two.
//
// Each field keeps its DAO type and size in its declared column type (TEXT(100), INTEGER,
// SMALLINT, ...), so any SQLite tool shows them and no schema table of our own has to be kept
// in step with the tables. The words are chosen for the affinity SQLite derives from them:
// Text and Memo are declared with TEXT, so their values are never turned into numbers (007
// and a 20-digit number stay text); Long Binary is BLOB (no conversion at all); the numeric
// types get INTEGER, REAL or NUMERIC affinity, which only turns a well-formed number text into
// its number. A CHECK constraint on every column then holds each value to its field's type
// and size (a whole number in the 32-bit range for Long, at most n characters for Text(n), a
// canonical date text for Date), so SQL run through Execute obeys the same typing as
// SetFieldValue; the constraint is named after the field and its type, which names what a
// refused value broke in the engine's message.
//
// The limit of that: free-form SQL is converted by SQLite's affinity before the CHECK looks at
// it, so Execute takes '12.0' for a Long (affinity makes it 12) where SetFieldValue refuses the
// text 12.0; a table made by another tool has no such constraints and keeps only its affinity.
// Neither can turn a Text or Memo value into a number.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/dao/dao.h"

namespace travik {

struct FieldType {
  short daoType = dbMemo;
  long size = 0;
};

bool IsKnownDaoType(short daoType);
// The DAO type's own size (Text: the size asked for, 255 when none).
FieldType MakeFieldType(short daoType, long size);

// "TEXT(100)", "INTEGER", ...
std::string DeclaredType(const FieldType& type);
// The column definition after the quoted name: the declared type and its named CHECK.
std::string ColumnDefinition(const std::string& nameUtf8, const FieldType& type);

// The field type of a declared column type: our own words exactly, and for files made by other
// tools SQLite's affinity rules (INT -> Long, CHAR/CLOB/TEXT -> Memo or Text(n), REAL/FLOA/
// DOUB -> Double, BLOB -> Long Binary, anything else -> Double). hasDecl is false for an
// expression or a column declared without a type: the value's own storage class decides then.
FieldType FieldTypeOfDecl(const char* decl, bool* hasDecl = nullptr);
FieldType FieldTypeOfStorage(int storageClass);

// Text (936) quoted as an SQL identifier, in UTF-8.
std::string QuoteName(std::string_view nameUtf8);

// Reads column col of the current row as its field type's variant. A stored value that does
// not fit the field's type (a file from elsewhere) reads as its storage class's variant.
// field names the field in a message.
COleVariant ReadVariant(sqlite3_stmt* stmt, int col, const FieldType& type,
                        const std::string& field);

// Binds a value for a field, converted to the field's type; refuses what does not fit.
void BindText(sqlite3_stmt* stmt, int param, const FieldType& type, const std::string& text936,
              const std::string& field);
void BindVariant(sqlite3_stmt* stmt, int param, const FieldType& type, const COleVariant& value,
                 const std::string& field);

// The number of characters of a UTF-8 text.
size_t Utf8CharCount(std::string_view utf8);

}  // namespace travik
