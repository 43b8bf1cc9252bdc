#include "export/export_request.h"

#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kNoTransferFile("没有打开传输文件，不能导出表%s!");
const Text936 kBookkeepingName("表%s与传输文件的记录表同名，不能导出!");
const Text936 kTabFailed("打开表TAB出错!");
const Text936 kNoSuchTable("服务器上没有表%s!");
const Text936 kNotPlainTable(
    "表名%s不是普通标识符（字母开头，只含字母、数字、_、$、#，最长128字节），不能导出!");
const Text936 kColumnsFailed("查询表%s的列出错：");
const Text936 kNotPlainColumn(
    "表%s的列名%s不是普通标识符（字母开头，只含字母、数字、_、$、#，最长128字节），不能导出!");
const Text936 kSelectionFailed("打开表%s出错!");
const Text936 kNoRows("表%s中符合条件%s的记录个数为零!");

// True when a query that opened has failed since: the server runs it at its first row.
bool RanAndFailed(const ODynaset& set) {
  return set.GetErrorText()[0] != '\0';
}

bool IsBookkeepingName(const std::string& table) {
  return table == "TABLEINFO" || table == "TABLEPK" || table == "LONGINFO" || table == "LONGID";
}

// Empty when the server's tab lists table as a table, else the message.
std::string CheckTableExists(const std::string& table) {
  std::string sql = FormatV("select count(*) from tab where tname='%s' AND tabtype='TABLE'",
                            DoubleQuotes(table).c_str());
  ODynaset tab;
  if (tab.Open(g_oraDb, sql.c_str()) == OFAILURE) return kTabFailed.str();
  int count = 0;
  if (!tab.IsEOF()) tab.GetFieldValue(0, &count);
  // The server runs a query at its first row: a failure there must not read as "no table".
  if (RanAndFailed(tab)) return kTabFailed.str();
  if (count == 0) return Format(kNoSuchTable, table.c_str());
  return std::string();
}

// Every column name goes into SQL unquoted later on (select lists, the index, key
// conditions), so all of them, binary columns included, are checked before anything changes.
std::string CheckColumnNames(const std::string& table) {
  std::string sql =
      FormatV("select cname from SYS.COL where tname='%s'", DoubleQuotes(table).c_str());
  ODynaset columns;
  if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE)
    return Format(kColumnsFailed, table.c_str()) + columns.GetErrorText() + sql;
  while (!columns.IsEOF()) {
    // Read whole: a name cut to a limit could pass the check that the whole name fails.
    std::string name;
    columns.GetFieldValue(0, &name);
    if (!IsPlainIdentifier(name)) return Format(kNotPlainColumn, table.c_str(), name.c_str());
    if (columns.MoveNext() == OFAILURE)
      return Format(kColumnsFailed, table.c_str()) + columns.GetErrorText() + sql;
  }
  return std::string();
}

std::string CheckSelectionHasRows(const std::string& table, const std::string& where) {
  std::string sql = where.empty()
                        ? FormatV("select * from %s", table.c_str())
                        : FormatV("select * from %s where %s", table.c_str(), where.c_str());
  ODynaset selection;
  if (selection.Open(g_oraDb, sql.c_str()) == OFAILURE)
    return Format(kSelectionFailed, table.c_str());
  // The first row answers the question; counting would read the whole selection. A condition
  // that fails only when the server runs it (a division by zero, a value without a 936 form)
  // is a selection that cannot be opened, not an empty one.
  if (selection.IsEOF()) {
    if (RanAndFailed(selection)) return Format(kSelectionFailed, table.c_str());
    return Format(kNoRows, table.c_str(), where.c_str());
  }
  return std::string();
}

}  // namespace

std::string CheckExportRequest(const std::string& table, const std::string& where) {
  if (!g_mdb.IsOpen()) return Format(kNoTransferFile, table.c_str());
  // The copy would take the place of the bookkeeping table of that name.
  if (IsBookkeepingName(table)) return Format(kBookkeepingName, table.c_str());
  if (std::string text = CheckTableExists(table); !text.empty()) return text;
  // After the lookup, so that a name no table has is reported as missing.
  if (!IsPlainIdentifier(table)) return Format(kNotPlainTable, table.c_str());
  if (std::string text = CheckColumnNames(table); !text.empty()) return text;
  return CheckSelectionHasRows(table, where);
}

}  // namespace travik
