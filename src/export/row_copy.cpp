#include "export/row_copy.h"

#include <algorithm>
#include <vector>

#include "export/long_raw_download.h"
#include "export/server_catalog.h"
#include "export/transient_long_table.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "platform/host/codepage.h"
#include "platform/host/progress.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kNoKey("没有找到表%s的主键，无法采集记录");
const Text936 kRowFailed("表：%s，列%s，值%s 发生错误");
const Text936 kReadFailed("读取表%s的列%s出错：");
const Text936 kNextRowFailed("读取表%s的下一行出错：");

// A value shown in a message is cut, so that a long one leaves room for the engine's text.
constexpr size_t kShownValueBytes = 255;

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ",";
    text += name;
  }
  return text;
}

std::string Shown(const std::string& value) {
  std::string_view prefix = Cp936Prefix(value, kShownValueBytes);
  return prefix.size() == value.size() ? value : std::string(prefix) + "...";
}

// The key values of the server's current row, for a message about that row.
std::string KeyValues(const ODynaset& row, const std::vector<std::string>& keyColumns) {
  std::vector<std::string> values;
  for (const std::string& key : keyColumns) {
    char value[256] = {};
    row.GetFieldValue(key.c_str(), value, sizeof value);
    values.push_back(value);
  }
  return Join(values);
}

// The copy's fields in field order, without the long column's field. The same list selects
// on both sides, so field j is the same column in the server query and in the copy.
std::vector<std::string> CopiedFields(CDaoTableDef& copy, const std::string& longColumn) {
  std::vector<std::string> fields;
  for (short i = 0; i < copy.GetFieldCount(); ++i) {
    CDaoFieldInfo info;
    copy.GetFieldInfo(i, info, AFX_DAO_PRIMARY_INFO);
    if (info.m_strName != longColumn) fields.push_back(info.m_strName);
  }
  return fields;
}

// The copy's side of the row copy: its fields and the long column, whose field is added when
// the copy lacks it. Empty on success, otherwise the message that ends the export.
std::string ReadCopyLayout(const std::string& table, std::string& longColumn,
                           std::vector<std::string>& fields) {
  try {
    CDaoTableDef copy(&g_mdb);
    copy.Open(table.c_str());
    longColumn = GetOracleLongColumns(table);
    if (!longColumn.empty()) {
      // Before anything drops the transient table: a LONGINFO of the user's stays whole.
      if (std::string text = CheckTransientLongTable(); !text.empty()) return text;
      if (std::string text = EnsureLongField(table, longColumn); !text.empty()) return text;
    }
    fields = CopiedFields(copy, longColumn);
    copy.Close();
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

// Copies the rows of an open server query into the open file recordset, one row at a time.
class RowCopier {
 public:
  RowCopier(const std::string& table, const std::string& where, const std::string& longColumn,
            const std::vector<std::string>& fields, const std::vector<std::string>& keyColumns,
            const std::string& sql, ODynaset& server, CDaoRecordset& file)
      : table_(table),
        where_(where),
        longColumn_(longColumn),
        fields_(fields),
        keyColumns_(keyColumns),
        sql_(sql),
        server_(server),
        file_(file) {}

  // The one loop over the rows: it streams the selection and reports progress.
  std::string CopyAll() {
    ProgressReporter progress(table_, -1);
    long long done = 0;
    try {
      while (!server_.IsEOF()) {
        if (std::string text = CopyRow(); !text.empty()) return text;
        progress.Step(++done);
        // A fetch that fails must not pass for the end of the selection.
        if (server_.MoveNext() == OFAILURE)
          return Format(kNextRowFailed, table_.c_str()) + server_.GetErrorText() + sql_;
      }
    } catch (const CDaoException& e) {
      return RowFailure(e);
    }
    progress.Finish(done);
    return std::string();
  }

 private:
  // Where a row stands when the transfer file refuses something: setting a field, or, with no
  // field current, adding or storing the row or carrying its long value.
  enum class Step { kRow, kField, kLongValue };

  std::string CopyRow() {
    step_ = Step::kRow;
    file_.AddNew();
    const size_t count = std::min(fields_.size(), static_cast<size_t>(server_.GetFieldCount()));
    for (size_t j = 0; j < count; ++j) {
      step_ = Step::kField;
      current_ = j;
      // Read whole: the copy's memo fields take values of any length.
      value_.clear();
      if (server_.GetFieldValue(static_cast<int>(j), &value_) == OFAILURE)
        return Format(kReadFailed, table_.c_str(), fields_[j].c_str()) + server_.GetErrorText();
      // A null reads as the empty text and leaves the field null.
      if (!value_.empty()) file_.SetFieldValue(static_cast<int>(j), value_.c_str());
    }
    step_ = Step::kRow;
    file_.Update();
    if (longColumn_.empty()) return std::string();
    step_ = Step::kLongValue;
    return DownLong(table_, longColumn_, keyColumns_, where_, server_);
  }

  std::string RowFailure(const CDaoException& e) const {
    std::string column;
    std::string shown;
    switch (step_) {
      case Step::kField:
        column = fields_[current_];
        shown = Shown(value_);
        break;
      case Step::kRow:
        column = Join(keyColumns_);
        shown = KeyValues(server_, keyColumns_);
        break;
      case Step::kLongValue:
        column = longColumn_;
        shown = KeyValues(server_, keyColumns_);
        break;
    }
    return Format(kRowFailed, table_.c_str(), column.c_str(), shown.c_str()) + DaoErrorText(e);
  }

  const std::string& table_;
  const std::string& where_;
  const std::string& longColumn_;
  const std::vector<std::string>& fields_;
  const std::vector<std::string>& keyColumns_;
  const std::string& sql_;
  ODynaset& server_;
  CDaoRecordset& file_;
  Step step_ = Step::kRow;
  size_t current_ = 0;
  std::string value_;
};

}  // namespace

std::string DownloadRows(const std::string& table, const std::string& where) {
  std::string longColumn;
  std::vector<std::string> fields;
  if (std::string text = ReadCopyLayout(table, longColumn, fields); !text.empty()) return text;

  std::vector<std::string> keyColumns;
  if (!GetOraclePkColumns(table, keyColumns)) return Format(kNoKey, table.c_str());

  const std::string columnList = Join(fields);
  CDaoRecordset file(&g_mdb);
  try {
    std::string sql = FormatV("select %s from %s", columnList.c_str(), table.c_str());
    file.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  const std::string sql =
      where.empty()
          ? FormatV("select %s from %s", columnList.c_str(), table.c_str())
          : FormatV("select %s from %s where %s", columnList.c_str(), table.c_str(), where.c_str());
  ODynaset server;
  if (server.Open(g_oraDb, sql.c_str()) == OFAILURE) return server.GetErrorText() + sql;

  RowCopier copier(table, where, longColumn, fields, keyColumns, sql, server, file);
  if (std::string text = copier.CopyAll(); !text.empty()) return text;
  server.Close();
  try {
    file.Close();
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  if (!longColumn.empty()) DropTransientLongTable();
  return std::string();
}

}  // namespace travik
