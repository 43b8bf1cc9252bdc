/*
 * Answers two questions about a server table from the catalogue views: which columns form its
 * primary key, and which column is its RAW or LONG RAW one. Both functions query through g_oraDb
 * and double the quotes in names before placing them in the SQL. They report a query that cannot
 * be opened differently: the key lookup folds it into false without a message, the long-column
 * lookup shows it.
 */
#include "export/server_catalog.h"

#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/message_box.h"
#include "platform/host/text936.h"

namespace travik {

bool GetOraclePkColumns(const std::string& table, std::vector<std::string>& keyColumns) {
  const std::string quotedTable = DoubleQuotes(table);
  std::string constraint;
  {
    ODynaset constraints;
    std::string sql = FormatV(
        "Select constraint_name from user_constraints \t\twhere table_name='%s' and "
        "constraint_type='P'",
        quotedTable.c_str());
    if (constraints.Open(g_oraDb, sql.c_str()) == OFAILURE || constraints.IsEOF()) return false;
    char name[256] = {};
    constraints.GetFieldValue(0, name, sizeof name);
    constraint = name;
  }
  ODynaset columns;
  std::string sql = FormatV(
      "select column_name cname from user_cons_columns where \t\ttable_name='%s' and "
      "constraint_name='%s' order by position",
      quotedTable.c_str(), DoubleQuotes(constraint).c_str());
  if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE || columns.IsEOF()) return false;
  // Names are gathered here and moved out only after the last fetch, so a failure midway leaves
  // the caller's vector untouched.
  std::vector<std::string> names;
  while (!columns.IsEOF()) {
    char name[256] = {};
    columns.GetFieldValue(0, name, sizeof name);
    names.push_back(name);
    // A key cut short by a failed fetch would build wrong key conditions.
    if (columns.MoveNext() == OFAILURE) return false;
  }
  keyColumns = std::move(names);
  return true;
}

std::string GetOracleLongColumns(const std::string& table) {
  std::string sql = FormatV(
      "select column_name from user_tab_columns \t\twhere table_name='%s' and (data_type='RAW' "
      "or data_type='LONG RAW')",
      DoubleQuotes(table).c_str());
  ODynaset columns;
  if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE) {
    AfxMessageBox(columns.GetErrorText(), MB_OK, 0);
    return std::string();
  }
  if (columns.IsEOF()) return std::string();
  // Only the first row is read, so further matching columns are ignored.
  char name[256] = {};
  columns.GetFieldValue(0, name, sizeof name);
  return name;
}

}  // namespace travik
