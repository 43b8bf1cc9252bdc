/*
 * Translates between DAO field types, SQLite column declarations and the values exchanged with
 * COleVariant. A column is written as a declaration plus a CHECK constraint, and the type is later
 * recovered from the declaration text alone, so both directions must change together. On writing,
 * most variants are first turned into text, which puts them through the same parsing and range
 * rules as typed text before they are bound. On reading, the field type selects the variant, and a
 * value that does not fit is returned by its storage class. Callers' text is 936, while SQLite
 * holds UTF-8.
 */
#include "platform/dao/field_types.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dao/dao_messages.h"
#include "platform/dao/ole_date.h"
#include "platform/host/codepage.h"

namespace travik {
namespace {

const Text936 kTypeLong("长整数（Long）");
const Text936 kTypeInteger("整数（Integer）");
const Text936 kTypeByte("字节（Byte）");
const Text936 kTypeBoolean("是/否（Boolean）");
const Text936 kTypeNumber("数字");
const Text936 kTypeDate("日期（YYYY-MM-DD HH:MM:SS）");

// Works byte by byte, so the second byte of a 936 character may change too. The result is
// therefore used only for comparison with ASCII words, and messages show the original text.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Returns a view into the argument, so the caller's text must outlive it. The casts to unsigned
// char matter because 936 bytes above 0x7F would be negative as char, which isspace does not
// allow.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// Builds the condition that ColumnDefinition puts into the CHECK; q is the column name, already
// quoted. SQLite applies the column's affinity before the check, so typeof sees the value as it
// will be stored.
std::string CheckExpression(const std::string& q, const FieldType& type) {
  // The range alone would let a fraction through: 1.5 lies between 0 and 255 but is stored as
  // real, so the typeof test refuses it.
  const std::string isInt = "typeof(" + q + ")='integer' AND " + q;
  switch (type.daoType) {
    case dbBoolean:
      return isInt + " IN (-1,0,1)";
    case dbByte:
      return isInt + " BETWEEN 0 AND 255";
    case dbInteger:
      return isInt + " BETWEEN -32768 AND 32767";
    case dbLong:
      return isInt + " BETWEEN -2147483648 AND 2147483647";
    case dbCurrency:
    case dbSingle:
    case dbDouble:
      // Both classes are needed: a column with numeric affinity, such as CURRENCY, stores 12.0 as
      // the integer 12.
      return "typeof(" + q + ") IN ('integer','real')";
    case dbDate:
      return "typeof(" + q + ")='text' AND datetime(" + q + ")=" + q;
    case dbText:
      // length() counts characters of a text value, not bytes, which matches the count BindText
      // makes with Utf8CharCount.
      return "typeof(" + q + ")='text' AND length(" + q + ")<=" + std::to_string(type.size);
    case dbLongBinary:
      return "typeof(" + q + ")='blob'";
    default:
      return "typeof(" + q + ")='text'";
  }
}

// Falls back to the raw bytes so that a message without a 936 form does not replace the error
// being reported with a conversion error.
std::string ToCp936OrRaw(const char* utf8) {
  try {
    return Utf8ToCp936(utf8 ? utf8 : "");
  } catch (const ConversionError&) {
    return utf8 ? utf8 : "";
  }
}

[[noreturn]] void NotOfType(const std::string& field, const std::string& text,
                            const Text936& what) {
  throw CDaoException(Format(kDaoNotOfType, field.c_str(), text.c_str(), what.c_str()));
}

// Reads the error text from the statement's connection, so it must follow the bind directly;
// another SQLite call in between could replace that text.
void Check(int rc, sqlite3_stmt* stmt, const std::string& field) {
  if (rc == SQLITE_OK) return;
  throw CDaoException(Format(kDaoValueNotConvertible, field.c_str(),
                             ToCp936OrRaw(sqlite3_errmsg(sqlite3_db_handle(stmt))).c_str()));
}

// Binds a whole number within the range of Long, Integer or Byte. Text that is not a whole number
// and a number out of range give different messages: for Byte, "1.5" is not of the type, while
// "300" is out of range.
void BindWhole(sqlite3_stmt* stmt, int param, const FieldType& type, std::string_view text,
               const std::string& field) {
  long long low = -2147483648LL, high = 2147483647LL;
  const Text936* what = &kTypeLong;
  if (type.daoType == dbInteger) low = -32768, high = 32767, what = &kTypeInteger;
  if (type.daoType == dbByte) low = 0, high = 255, what = &kTypeByte;
  const std::string shown(text);
  std::string_view digits = Trim(text);
  // from_chars accepts a leading minus but no plus, and skips no blanks, hence this step and the
  // Trim before it.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  long long value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The empty test is needed because from_chars on an empty range stops at its end, which looks
  // like a full match, and value would be bound as 0.
  if (digits.empty() || end != digits.data() + digits.size()) {
    if (ec == std::errc::result_out_of_range)
      throw CDaoException(Format(kDaoOutOfRange, field.c_str(), shown.c_str(), what->c_str()));
    NotOfType(field, shown, *what);
  }
  // On overflow from_chars leaves value at 0, which lies within each range, so the error code must
  // be tested as well as the bounds.
  if (ec == std::errc::result_out_of_range || value < low || value > high)
    throw CDaoException(Format(kDaoOutOfRange, field.c_str(), shown.c_str(), what->c_str()));
  Check(sqlite3_bind_int64(stmt, param, value), stmt, field);
}

// True is stored as -1, whether it was given as -1, 1, TRUE or YES in any letter case. Other
// numbers, such as 2, are refused.
void BindBoolean(sqlite3_stmt* stmt, int param, std::string_view text, const std::string& field) {
  const std::string word = Upper(Trim(text));
  int value = 0;
  if (word == "-1" || word == "1" || word == "TRUE" || word == "YES")
    value = -1;
  else if (word == "0" || word == "FALSE" || word == "NO")
    value = 0;
  else
    NotOfType(field, std::string(text), kTypeBoolean);
  Check(sqlite3_bind_int(stmt, param, value), stmt, field);
}

void BindNumber(sqlite3_stmt* stmt, int param, std::string_view text, const std::string& field) {
  const std::string s(Trim(text));
  char* end = nullptr;
  const double value = s.empty() ? 0 : std::strtod(s.c_str(), &end);
  // The end test refuses trailing characters, as in "12abc". The isfinite test refuses "inf" and
  // "nan", which strtod accepts, and overflows such as 1e999.
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value))
    NotOfType(field, std::string(text), kTypeNumber);
  Check(sqlite3_bind_double(stmt, param, value), stmt, field);
}

// Seventeen significant digits are enough for strtod to give back the same double. A whole value
// prints without a point, so 3.0 becomes "3" and can also be bound to a whole-number field, while
// 3.5 is refused there.
std::string NumberText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Chooses the variant from the stored value alone. ReadVariant uses it for Long, Memo and blob
// fields and as the fallback for values that do not fit their declared type.
COleVariant StorageVariant(sqlite3_stmt* stmt, int col, const std::string& field) {
  COleVariant v;
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: {
      const long long n = sqlite3_column_int64(stmt, col);
      if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max()) {
        v.vt = VT_I4;
        v.lVal = static_cast<int32_t>(n);
      } else {
        // An integer beyond 32 bits becomes a double, which is exact only up to 2^53:
        // 9007199254740993 reads as 9007199254740992.
        v.vt = VT_R8;
        v.dblVal = static_cast<double>(n);
      }
      break;
    }
    case SQLITE_FLOAT:
      v.vt = VT_R8;
      v.dblVal = sqlite3_column_double(stmt, col);
      break;
    case SQLITE_TEXT: {
      // The text is fetched before its length, so that the length is that of the UTF-8 form.
      // Passing the length also keeps any bytes after an embedded zero.
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      const int n = sqlite3_column_bytes(stmt, col);
      v.vt = VT_BSTR;
      try {
        v.strVal = Utf8ToCp936(std::string_view(text ? text : "", static_cast<size_t>(n)));
      } catch (const ConversionError& e) {
        throw CDaoException(Format(kDaoValueNotConvertible, field.c_str(), e.what()));
      }
      break;
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(stmt, col));
      const int n = sqlite3_column_bytes(stmt, col);
      v.vt = VT_ARRAY | VT_UI1;
      // SQLite returns a null pointer for a zero-length blob; the variant is then still a byte
      // array, with no bytes.
      if (data) v.bytes.assign(data, data + n);
      break;
    }
    default:
      v.vt = VT_NULL;
  }
  return v;
}

}  // namespace

// The range test relies on the numeric order of the constants: any value between dbBoolean and
// dbDate counts as known.
bool IsKnownDaoType(short t) {
  return (t >= dbBoolean && t <= dbDate) || t == dbText || t == dbLongBinary || t == dbMemo;
}

// The size argument counts only for dbText, where zero or less becomes 255. Fixed types get their
// width in bytes, and Memo and Long Binary get 0.
FieldType MakeFieldType(short daoType, long size) {
  switch (daoType) {
    case dbBoolean:
    case dbByte:
      return {daoType, 1};
    case dbInteger:
      return {daoType, 2};
    case dbLong:
    case dbSingle:
      return {daoType, 4};
    case dbCurrency:
    case dbDouble:
    case dbDate:
      return {daoType, 8};
    case dbText:
      return {daoType, size > 0 ? size : 255};
    default:
      return {daoType, 0};
  }
}

// FieldTypeOfDecl must read each of these words back as the same type. Text and Memo differ only
// by the length: TEXT(50) is Text of 50 characters, TEXT alone is Memo.
std::string DeclaredType(const FieldType& type) {
  switch (type.daoType) {
    case dbBoolean:
      return "BIT";
    case dbByte:
      return "BYTE";
    case dbInteger:
      return "SMALLINT";
    case dbLong:
      return "INTEGER";
    case dbCurrency:
      return "CURRENCY";
    case dbSingle:
      return "SINGLE";
    case dbDouble:
      return "DOUBLE";
    case dbDate:
      return "DATETIME";
    case dbText:
      return "TEXT(" + std::to_string(type.size) + ")";
    case dbLongBinary:
      return "BLOB";
    default:
      return "TEXT";
  }
}

// Doubles each inner quote, so a"b becomes "a""b" and the name cannot end the identifier early.
std::string QuoteName(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Returns what follows the column name, which the caller writes itself. An Integer field Qty
// gives: SMALLINT CONSTRAINT "Qty SMALLINT" CHECK("Qty" IS NULL OR (...)). SQLite names the
// constraint when the check fails, so the error shows the field and its type. The IS NULL branch
// is needed because typeof gives 'null' for an empty field.
std::string ColumnDefinition(const std::string& nameUtf8, const FieldType& type) {
  const std::string q = QuoteName(nameUtf8);
  const std::string decl = DeclaredType(type);
  return decl + " CONSTRAINT " + QuoteName(nameUtf8 + " " + decl) + " CHECK(" + q +
         " IS NULL OR (" + CheckExpression(q, type) + "))";
}

// Tries the exact words of DeclaredType first, then substrings in the order of SQLite's affinity
// rules, so BIGINT reads as Long and VARCHAR(20) as Text of 20. What is left, DOUBLE as well as
// DECIMAL(10,2), reads as Double. hasDecl may be null; it separates a missing declaration from a
// real Memo.
FieldType FieldTypeOfDecl(const char* decl, bool* hasDecl) {
  const std::string word = Upper(Trim(decl ? decl : ""));
  if (hasDecl) *hasDecl = !word.empty();
  if (word.empty()) return {dbMemo, 0};
  if (word == "BIT") return MakeFieldType(dbBoolean, 0);
  if (word == "BYTE") return MakeFieldType(dbByte, 0);
  if (word == "SMALLINT") return MakeFieldType(dbInteger, 0);
  if (word == "CURRENCY") return MakeFieldType(dbCurrency, 0);
  if (word == "SINGLE") return MakeFieldType(dbSingle, 0);
  if (word == "DATETIME") return MakeFieldType(dbDate, 0);
  // Must come after the SMALLINT test, since that word contains INT too and would otherwise read
  // as Long.
  if (word.find("INT") != std::string::npos) return MakeFieldType(dbLong, 0);
  if (word.find("CHAR") != std::string::npos || word.find("CLOB") != std::string::npos ||
      word.find("TEXT") != std::string::npos) {
    const size_t open = word.find('(');
    if (open != std::string::npos) {
      const long size = std::strtol(word.c_str() + open + 1, nullptr, 10);
      if (size > 0) return MakeFieldType(dbText, size);
    }
    return MakeFieldType(dbMemo, 0);
  }
  if (word.find("BLOB") != std::string::npos) return MakeFieldType(dbLongBinary, 0);
  return MakeFieldType(dbDouble, 0);
}

// Judges one value, not the column, so rows of the same column can give different types; NULL
// gives Memo, as text does.
FieldType FieldTypeOfStorage(int storageClass) {
  switch (storageClass) {
    case SQLITE_INTEGER:
      return MakeFieldType(dbLong, 0);
    case SQLITE_FLOAT:
      return MakeFieldType(dbDouble, 0);
    case SQLITE_BLOB:
      return MakeFieldType(dbLongBinary, 0);
    default:
      return MakeFieldType(dbMemo, 0);
  }
}

// Counts the bytes that do not continue a character: two Chinese characters of three bytes each
// count as 2.
size_t Utf8CharCount(std::string_view utf8) {
  size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Each case that breaks out of the switch ends in StorageVariant, so a misfit is returned rather
// than refused: 70000 in an Integer field comes back as VT_I4.
COleVariant ReadVariant(sqlite3_stmt* stmt, int col, const FieldType& type,
                        const std::string& field) {
  // Taken before any column_text call, because SQLite leaves the column type undefined after a
  // conversion.
  const int storage = sqlite3_column_type(stmt, col);
  COleVariant v;
  if (storage == SQLITE_NULL) {
    v.vt = VT_NULL;
    return v;
  }
  const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
  const long long whole = sqlite3_column_int64(stmt, col);
  switch (type.daoType) {
    case dbText:
    case dbMemo:
      if (storage == SQLITE_BLOB) break;
      v = StorageVariant(stmt, col, field);
      if (number) {  // a number in a text column of a file from elsewhere
        v.vt = VT_BSTR;
        // Replaces the numeric variant with SQLite's own text of the number, which is ASCII and
        // needs no conversion to 936.
        v.strVal = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      }
      return v;
    case dbInteger:
      if (storage != SQLITE_INTEGER || whole < -32768 || whole > 32767) break;
      v.vt = VT_I2;
      v.iVal = static_cast<int16_t>(whole);
      return v;
    case dbByte:
      if (storage != SQLITE_INTEGER || whole < 0 || whole > 255) break;
      v.vt = VT_UI1;
      v.bVal = static_cast<uint8_t>(whole);
      return v;
    case dbBoolean:
      if (storage != SQLITE_INTEGER) break;
      v.vt = VT_BOOL;
      v.boolVal = whole != 0 ? -1 : 0;
      return v;
    case dbCurrency:
      if (!number) break;
      v.vt = VT_CY;
      // A currency variant counts ten-thousandths, so 12.34 becomes 123400. Rounding matters
      // because the product may fall just below the whole number.
      v.cyVal = std::llround(sqlite3_column_double(stmt, col) * 10000.0);
      return v;
    case dbSingle:
      if (!number) break;
      v.vt = VT_R4;
      v.fltVal = static_cast<float>(sqlite3_column_double(stmt, col));
      return v;
    case dbDouble:
      if (!number) break;
      v.vt = VT_R8;
      v.dblVal = sqlite3_column_double(stmt, col);
      return v;
    case dbDate:
      if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
        v.vt = VT_DATE;
        // A number in a date column is taken as an OLE day count from 1899-12-30, so 2.5 is noon
        // on 1900-01-01.
        v.date = sqlite3_column_double(stmt, col);
        return v;
      }
      if (storage == SQLITE_TEXT) {
        if (auto date =
                ParseOleDateText(reinterpret_cast<const char*>(sqlite3_column_text(stmt, col)))) {
          v.vt = VT_DATE;
          v.date = *date;
          return v;
        }
      }
      break;
    default:
      break;  // Long and Long Binary read as their storage class
  }
  return StorageVariant(stmt, col, field);
}

// Parses 936 text by the field's type and binds the result; text that does not fit throws with the
// field's name.
void BindText(sqlite3_stmt* stmt, int param, const FieldType& type, const std::string& text,
              const std::string& field) {
  switch (type.daoType) {
    case dbLong:
    case dbInteger:
    case dbByte:
      return BindWhole(stmt, param, type, text, field);
    case dbBoolean:
      return BindBoolean(stmt, param, text, field);
    case dbCurrency:
    case dbSingle:
    case dbDouble:
      return BindNumber(stmt, param, text, field);
    case dbDate: {
      auto date = ParseOleDateText(Trim(text));
      if (!date) NotOfType(field, text, kTypeDate);
      // The date is stored in one fixed spelling, not as typed, because the column's CHECK
      // compares the text with what datetime() returns. SQLite must copy it (SQLITE_TRANSIENT), as
      // the string ends with this block.
      const std::string canonical = OleDateText(*date);
      Check(sqlite3_bind_text(stmt, param, canonical.data(), static_cast<int>(canonical.size()),
                              SQLITE_TRANSIENT),
            stmt, field);
      return;
    }
    case dbLongBinary:
      // The bytes are bound as they are, without conversion to UTF-8.
      Check(sqlite3_bind_blob(stmt, param, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT),
            stmt, field);
      return;
    default:
      break;
  }
  std::string utf8;
  try {
    utf8 = Cp936ToUtf8(text);
  } catch (const ConversionError& e) {
    throw CDaoException(Format(kDaoValueNotConvertible, field.c_str(), e.what()));
  }
  if (type.daoType == dbText) {
    const size_t chars = Utf8CharCount(utf8);
    // The limit is in characters: three Chinese characters are six bytes in 936 and nine in UTF-8
    // but count as 3. The cast relies on a size that is not negative, as MakeFieldType gives for
    // Text.
    if (chars > static_cast<size_t>(type.size))
      throw CDaoException(Format(kDaoTextTooLong, field.c_str(), static_cast<int>(chars),
                                 static_cast<int>(type.size), text.c_str()));
  }
  Check(
      sqlite3_bind_text(stmt, param, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT),
      stmt, field);
}

void BindVariant(sqlite3_stmt* stmt, int param, const FieldType& type, const COleVariant& value,
                 const std::string& field) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      Check(sqlite3_bind_null(stmt, param), stmt, field);
      return;
    case VT_I2:
      return BindText(stmt, param, type, std::to_string(value.iVal), field);
    case VT_I4:
      return BindText(stmt, param, type, std::to_string(value.lVal), field);
    case VT_UI1:
      return BindText(stmt, param, type, std::to_string(value.bVal), field);
    case VT_BOOL:
      return BindText(stmt, param, type, value.boolVal ? "-1" : "0", field);
    case VT_R4:
      return BindText(stmt, param, type, NumberText(value.fltVal), field);
    case VT_R8:
      return BindText(stmt, param, type, NumberText(value.dblVal), field);
    case VT_DATE:
      // Only a Date field gets the date as text; any other type gets the day count as a number.
      return BindText(stmt, param, type,
                      type.daoType == dbDate ? OleDateText(value.date) : NumberText(value.date),
                      field);
    case VT_CY: {
      const long long cy = value.cyVal;
      // Negating in unsigned arithmetic keeps the lowest 64-bit value from overflowing. The sign
      // is printed separately because the whole part may be 0: -5 becomes "-0.0005".
      const unsigned long long a = cy < 0 ? 0ULL - static_cast<unsigned long long>(cy) : cy;
      char text[48];
      std::snprintf(text, sizeof text, "%s%llu.%04llu", cy < 0 ? "-" : "", a / 10000, a % 10000);
      return BindText(stmt, param, type, text, field);
    }
    case VT_BSTR:
      return BindText(stmt, param, type, value.strVal, field);
    case VT_ARRAY | VT_UI1:
      if (type.daoType == dbLongBinary) {
        Check(sqlite3_bind_blob(stmt, param, value.bytes.data(),
                                static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT),
              stmt, field);
        return;
      }
      // For any other field type the bytes are read as 936 text and parsed like typed input.
      return BindText(stmt, param, type, std::string(value.bytes.begin(), value.bytes.end()),
                      field);
    default:
      NotOfType(field, "vt=" + std::to_string(value.vt), kTypeNumber);
  }
}

}  // namespace travik
