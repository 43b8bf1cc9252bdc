/*
 * Records a server table's column list and primary key in the transfer file. CaptureSchema clears
 * and refills tableinfo, then does the same for tablepk, and the first step that returns a message
 * ends the run. Columns are written while they are fetched, whereas the key is gathered whole
 * before its first row is written. Server failures arrive as return codes and transfer-file
 * failures as CDaoException; both leave here as text.
 */
#include "export/schema_capture.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

// The question mark means that no primary key constraint was found, the exclamation mark that the
// constraint has no columns listed.
const Text936 kNoConstraint("没有主键?");
const Text936 kNoKeyColumns("没有主键!");
const Text936 kCatalogueCutShort("读取表%s的列目录出错：");

// A catalogue number as a 32-bit integer, truncated toward zero. A null reads as 0, which the
// import takes as "no precision" / "no scale".
int TruncateToInt(double value) {
  // NaN fails every ordered comparison, so without this test it would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  // The cast is also undefined outside int's range, so the ends are clamped first: 1e10 gives
  // 2147483647, while -2.7 passes through and gives -2.
  if (value >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::string Decimal(int value) {
  return FormatV("%d", value);
}

// Writes one tableinfo row per server column, numbered 1, 2, 3, ... in column order.
std::string CaptureColumns(const std::string& table) {
  std::string sql = FormatV(
      "SELECT CNAME,COLTYPE,COLNO,WIDTH,SCALE,PRECISION FROM SYS.COL\t\tWHERE TNAME='%s' ORDER "
      "BY COLNO",
      DoubleQuotes(table).c_str());
  ODynaset columns;
  if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE) return columns.GetErrorText();
  try {
    CDaoRecordset tableinfo(&g_mdb);
    tableinfo.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from tableinfo", 0);
    // The loop counter supplies the stored number and COLNO only the order, so COLNO values 1, 2,
    // 4 would be stored as 1, 2, 3. Finding no rows at all still counts as success.
    for (int n = 0; !columns.IsEOF(); ++n) {
      char name[256] = {};
      char type[256] = {};
      double width = 0, scale = 0, precision = 0;
      columns.GetFieldValue("cname", name, sizeof name);
      columns.GetFieldValue("coltype", type, sizeof type);
      columns.GetFieldValue("width", &width);
      columns.GetFieldValue("scale", &scale);
      columns.GetFieldValue("precision", &precision);
      tableinfo.AddNew();
      tableinfo.SetFieldValue("tablename", table.c_str());
      tableinfo.SetFieldValue("colname", name);
      tableinfo.SetFieldValue("coltype", type);
      tableinfo.SetFieldValue("colno", Decimal(n + 1).c_str());
      tableinfo.SetFieldValue("width", Decimal(TruncateToInt(width)).c_str());
      tableinfo.SetFieldValue("scale", Decimal(TruncateToInt(scale)).c_str());
      tableinfo.SetFieldValue("precision", Decimal(TruncateToInt(precision)).c_str());
      tableinfo.Update();
      // A catalogue cut short would record a table without its last columns.
      if (columns.MoveNext() == OFAILURE)
        return Format(kCatalogueCutShort, table.c_str()) + columns.GetErrorText();
    }
    tableinfo.Close();
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

struct KeyColumn {
  std::string name;
  std::string position;
};

// Writes one tablepk row per key column, in key order.
std::string CaptureKey(const std::string& table) {
  const std::string quotedTable = DoubleQuotes(table);
  // The column query needs the constraint's name, so that is fetched first; the inner block ends
  // the first dynaset before the second is opened.
  std::string constraint;
  {
    std::string sql = FormatV(
        "select constraint_name from \t\tuser_constraints where constraint_type='P' and "
        "\t\ttable_name = '%s'",
        quotedTable.c_str());
    ODynaset constraints;
    if (constraints.Open(g_oraDb, sql.c_str()) == OFAILURE) return constraints.GetErrorText();
    if (constraints.IsEOF()) return kNoConstraint.str();
    char name[256] = {};
    constraints.GetFieldValue("constraint_name", name, sizeof name);
    constraint = name;
  }
  // Holding the key in memory means that a fetch failing midway returns before any tablepk row is
  // written.
  std::vector<KeyColumn> key;
  {
    std::string sql = FormatV(
        "select column_name,position from user_cons_columns where \t\ttable_name='%s' and "
        "constraint_name='%s' order by position",
        quotedTable.c_str(), DoubleQuotes(constraint).c_str());
    ODynaset columns;
    if (columns.Open(g_oraDb, sql.c_str()) == OFAILURE) return columns.GetErrorText();
    if (columns.IsEOF()) return kNoKeyColumns.str();
    while (!columns.IsEOF()) {
      char name[256] = {};
      char position[256] = {};
      columns.GetFieldValue("column_name", name, sizeof name);
      columns.GetFieldValue("position", position, sizeof position);
      key.push_back({name, position});
      if (columns.MoveNext() == OFAILURE)
        return Format(kCatalogueCutShort, table.c_str()) + columns.GetErrorText();
    }
  }
  try {
    CDaoRecordset tablepk(&g_mdb);
    tablepk.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from tablepk", 0);
    for (const KeyColumn& column : key) {
      tablepk.AddNew();
      tablepk.SetFieldValue("tablename", table.c_str());
      tablepk.SetFieldValue("pkname", constraint.c_str());
      // The position goes from text to int and back: "2" stays "2", and text that does not start
      // with a number becomes "0".
      tablepk.SetFieldValue("colno", Decimal(std::atoi(column.position.c_str())).c_str());
      tablepk.SetFieldValue("colname", column.name.c_str());
      tablepk.Update();
    }
    tablepk.Close();
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

// bookkeepingTable goes into the statement as it is, so it must be a fixed name, as in
// CaptureSchema; only table has its quotes doubled. Matching no rows is not a failure.
std::string DeleteRowsOf(const char* bookkeepingTable, const std::string& table) {
  try {
    std::string sql = FormatV("delete from %s where tablename='%s'", bookkeepingTable,
                              DoubleQuotes(table).c_str());
    g_mdb.Execute(sql.c_str(), dbFailOnError);
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

}  // namespace

// Each delete comes before its capture, so capturing a table again does not duplicate its rows.
// For a table without a key, tableinfo is already refilled and tablepk already cleared when the
// message comes back.
std::string CaptureSchema(const std::string& table) {
  if (std::string text = DeleteRowsOf("tableinfo", table); !text.empty()) return text;
  if (std::string text = CaptureColumns(table); !text.empty()) return text;
  if (std::string text = DeleteRowsOf("tablepk", table); !text.empty()) return text;
  return CaptureKey(table);
}

}  // namespace travik
