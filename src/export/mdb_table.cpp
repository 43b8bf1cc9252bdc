#include "export/mdb_table.h"

#include <vector>

#include "export/server_catalog.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kColumnsFailed("取列出错！");
const Text936 kNoColumns("不会没有列吧！");
const Text936 kNoKey("没有找到表%s的主键，无法下载记录");
const Text936 kColumnsCutShort("读取表%s的列出错：");

// Character columns up to this length fit a text field; longer ones go into a memo.
constexpr int kLongestTextColumn = 254;

bool IsOneOf(const std::string& word, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (word == w) return true;
  return false;
}

}  // namespace

MdbFieldType MdbFieldFor(const std::string& dataType, int dataLength) {
  if (IsOneOf(dataType, {"NUMBER", "DECIMAL", "INTEGER", "FLOAT", "REAL"})) return {dbText, 64};
  if (dataType == "DATE") return {dbText, 20};
  if (IsOneOf(dataType, {"CHAR", "NCHAR", "VARCHAR2", "NVARCHAR2"}))
    return dataLength <= kLongestTextColumn ? MdbFieldType{dbText, dataLength}
                                            : MdbFieldType{dbMemo, 0};
  // Every other type word (LONG, CLOB, TIMESTAMP(6), ...) still gets a field: a memo holds
  // the value's text, whatever its length, so no column is left out of the copy.
  return {dbMemo, 0};
}

bool GetPkIndexColumns(const std::string& table, std::string& indexColumns) {
  std::vector<std::string> key;
  if (!GetOraclePkColumns(table, key)) return false;
  std::string text;
  for (const std::string& name : key) {
    if (!text.empty()) text += ",";
    text += "[" + name + "]";
  }
  indexColumns = text;
  return true;
}

std::string CreateMdbTable(const std::string& table) {
  std::string sql = FormatV(
      "select column_name,data_type,data_length from user_tab_columns \t\twhere "
      "table_name='%s' and data_type<>'BLOB' and data_type<>'CBLOB' \t\tand data_type<>'RAW' "
      "and data_type<>'LONG RAW'",
      DoubleQuotes(table).c_str());
  ODynaset columns;
  if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE)
    return kColumnsFailed.str() + columns.GetErrorText();
  if (columns.IsEOF()) return kNoColumns.str();
  try {
    CDaoTableDef copy(&g_mdb);
    copy.Create(table.c_str(), 0, nullptr, nullptr);
    while (!columns.IsEOF()) {
      char type[256] = {};
      char name[256] = {};
      int length = 0;
      columns.GetFieldValue("data_type", type, sizeof type);
      columns.GetFieldValue("column_name", name, sizeof name);
      columns.GetFieldValue("data_length", &length);
      MdbFieldType field = MdbFieldFor(type, length);
      copy.CreateField(name, field.type, field.size, 0);
      // A column list cut short would silently leave columns out of the copy.
      if (columns.MoveNext() == OFAILURE)
        return Format(kColumnsCutShort, table.c_str()) + columns.GetErrorText();
    }
    copy.Append();
    std::string indexColumns;
    if (!GetPkIndexColumns(table, indexColumns)) return Format(kNoKey, table.c_str());
    std::string index = FormatV("create  index %s_idx on %s(%s)", table.c_str(), table.c_str(),
                                indexColumns.c_str());
    g_mdb.Execute(index.c_str(), dbFailOnError);
    copy.Close();
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

}  // namespace travik
