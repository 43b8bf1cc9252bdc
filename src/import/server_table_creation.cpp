#include "import/server_table_creation.h"

#include <climits>
#include <cstdlib>

#include "frame/globals.h"
#include "frame/sql_text.h"
#include "import/field_value_text.h"
#include "import/oracle_column_clause.h"
#include "import/plain_name.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kUnknownType("不能处理类型");
const Text936 kCannotCreate("不能创建表%s,错误%s");
const Text936 kNoKeyRecord("没有要导入表%s的主键信息!");
const Text936 kCannotAddKey("不能创建表%s的主键,错误%s");
const Text936 kKeyColumnWhat("表%s的主键列名");
const Text936 kConstraintWhat("表%s的主键约束名");

// A number from a file of elsewhere, kept within the 32-bit range (the server then refuses a
// size that makes no sense); not a number reads as 0.
int ClampedInteger(double number) {
  if (!(number == number)) return 0;  // NaN
  if (number >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (number <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(number);
}

// A bookkeeping number as a 32-bit integer; a null reads as 0.
int IntegerValue(const COleVariant& value) {
  switch (value.vt) {
    case VT_I2:
      return value.iVal;
    case VT_I4:
      return value.lVal;
    case VT_R4:
      return ClampedInteger(value.fltVal);
    case VT_R8:
      return ClampedInteger(value.dblVal);
    case VT_BSTR:
      return ClampedInteger(std::strtod(value.strVal.c_str(), nullptr));
    default:
      return 0;
  }
}

// The CREATE TABLE for the columns recorded for source, in colno order. Empty on success,
// otherwise the message that refuses a type word or a name.
std::string CreateStatement(const std::string& source, const std::string& destination,
                            std::string* statement) {
  std::string sql = FormatV(
      "select colname,coltype,width,precision,\t\tscale from tableinfo where  \t\ttablename='%s' "
      "order by colno",
      DoubleQuotes(source).c_str());
  CDaoRecordset columns(&g_mdb);
  columns.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  const std::string columnWhat = ColumnNameWhat(source);
  *statement = "CREATE TABLE " + destination + "(\r\n";
  for (; !columns.IsEOF(); columns.MoveNext()) {
    std::string name = FieldValueText(columns.GetFieldValue("colname"));
    std::string type = FieldValueText(columns.GetFieldValue("coltype"));
    int width = IntegerValue(columns.GetFieldValue("width"));
    int scale = IntegerValue(columns.GetFieldValue("scale"));
    int precision = IntegerValue(columns.GetFieldValue("precision"));
    if (std::string refusal = PlainNameRefusal(columnWhat, name); !refusal.empty()) return refusal;
    std::string clause = OracleColumnClause(name, type, width, precision, scale);
    if (clause.empty()) return kUnknownType.str() + type;
    *statement += clause;
    *statement += ",\r\n";
  }
  columns.Close();
  if (size_t comma = statement->rfind(','); comma != std::string::npos) {
    statement->erase(comma);
    *statement += "\r\n";
  }
  *statement += ")";
  return std::string();
}

// The ALTER TABLE that adds the key recorded for source, or the empty statement when none is
// recorded. Empty on success, otherwise the message that refuses a name.
std::string KeyStatement(const std::string& source, const std::string& destination,
                         const std::string& keyName, std::string* statement) {
  statement->clear();
  std::string sql =
      FormatV("select pkname,colname from tablepk \t\t\twhere tablename='%s' order by colno",
              DoubleQuotes(source).c_str());
  CDaoRecordset key(&g_mdb);
  key.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  if (key.IsEOF()) return std::string();
  const std::string columnWhat = Format(kKeyColumnWhat, source.c_str());
  std::string recordedName;
  std::string columnList;
  for (; !key.IsEOF(); key.MoveNext()) {
    // The rows come in key order; the constraint is named as on the last of them.
    recordedName = FieldValueText(key.GetFieldValue("pkname"));
    std::string column = FieldValueText(key.GetFieldValue("colname"));
    if (std::string refusal = PlainNameRefusal(columnWhat, column); !refusal.empty())
      return refusal;
    if (!columnList.empty()) columnList += ',';
    columnList += column;
  }
  key.Close();
  const std::string& constraint = keyName.empty() ? recordedName : keyName;
  if (std::string refusal = PlainNameRefusal(Format(kConstraintWhat, source.c_str()), constraint);
      !refusal.empty())
    return refusal;
  *statement = FormatV("alter table %s add constraint %s primary key(%s)", destination.c_str(),
                       constraint.c_str(), columnList.c_str());
  return std::string();
}

}  // namespace

std::string CreateServerTable(const std::string& source, const std::string& destination,
                              const std::string& keyName) {
  // Both statements are built first, so that every name read from the file has been checked
  // before anything reaches the server.
  std::string create, addKey;
  if (std::string text = CreateStatement(source, destination, &create); !text.empty()) return text;
  if (std::string text = KeyStatement(source, destination, keyName, &addKey); !text.empty())
    return text;
  if (g_oraDb.ExecuteSQL(create.c_str()) == OFAILURE)
    return Format(kCannotCreate, destination.c_str(), g_oraDb.GetErrorText());
  // The table stays without a key; a later import finds it and goes on to the rows.
  if (addKey.empty()) return Format(kNoKeyRecord, source.c_str());
  if (g_oraDb.ExecuteSQL(addKey.c_str()) == OFAILURE)
    return Format(kCannotAddKey, destination.c_str(), g_oraDb.GetErrorText());
  return std::string();
}

}  // namespace travik
