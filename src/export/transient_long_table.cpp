#include "export/transient_long_table.h"

#include <algorithm>
#include <vector>

#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kColumnsUnreadable("查询服务器上表LONGINFO的列出错，导出停止，没有删除任何表：");
const Text936 kForeignLongInfo(
    "服务器上已有表LONGINFO（列：%s），它不是导出所用的临时表(LONGID,PIECEORDER,"
    "PIECECONTENT)；为了不删掉它，导出停止。");

const Text936 kClaimFailed("不能锁定服务器上的临时表LONGINFO，导出停止：");

}  // namespace

TransientLongTableClaim::TransientLongTableClaim() {
  if (g_oraDb.BeginExclusive("longinfo") == OSUCCESS) {
    held_ = true;
    return;
  }
  // Oracle locks only a table that is there. Two exports may both create it; one create
  // fails and the table is there all the same.
  CreateTransientLongTable();
  if (g_oraDb.BeginExclusive("longinfo") == OSUCCESS) {
    held_ = true;
    return;
  }
  failure_ = kClaimFailed.str() + g_oraDb.GetErrorText();
}

TransientLongTableClaim::~TransientLongTableClaim() {
  if (held_) g_oraDb.EndExclusive();
}

void DropTransientLongTable() {
  TransientLongTableClaim claim;
  g_oraDb.ExecuteSQL("drop table longinfo");
}

void RemoveTransientPieces(int id) {
  // By the key's first column: the server touches only this value's rows, however many rows
  // the table has held before (a table emptied whole, value after value, would be read whole
  // each time, dead rows included).
  const std::string sql = FormatV("delete from longinfo where longid=%d", id);
  if (g_oraDb.ExecuteSQL(sql.c_str()) == OFAILURE) CreateTransientLongTable();
}

void CreateTransientLongTable() {
  g_oraDb.ExecuteSQL(
      "create table longinfo(longid number(10,0),pieceorder number(10,0),\t\tpiececontent "
      "varchar2(1000),constraint longinof_pk primary key(longid,pieceorder))");
}

std::string CheckTransientLongTable() {
  const char* sql = "select column_name from user_tab_columns where table_name='LONGINFO'";
  ODynaset columns;
  if (columns.Open(g_oraDb, sql) == OFAILURE)
    return kColumnsUnreadable.str() + columns.GetErrorText() + sql;
  std::vector<std::string> names;
  while (!columns.IsEOF()) {
    char name[256] = {};
    columns.GetFieldValue(0, name, sizeof name);
    names.push_back(name);
    if (columns.MoveNext() == OFAILURE)
      return kColumnsUnreadable.str() + columns.GetErrorText() + sql;
  }
  if (names.empty()) return std::string();  // no such table: nothing of the user's to lose
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  const std::vector<std::string> transient = {"LONGID", "PIECECONTENT", "PIECEORDER"};
  if (sorted == transient) return std::string();
  std::string list;
  for (const std::string& name : sorted) list += (list.empty() ? "" : ",") + name;
  return Format(kForeignLongInfo, list.c_str());
}

}  // namespace travik
