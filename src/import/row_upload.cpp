#include "import/row_upload.h"

#include <vector>

#include "export/server_catalog.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "import/field_value_text.h"
#include "import/long_raw_upload.h"
#include "import/plain_name.h"
#include "platform/host/message_box.h"
#include "platform/host/progress.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kCannotOpen("上传时不能打开表%s");
const Text936 kCannotAdd("上传时不能增加记录!");
const Text936 kCannotSet("不能设置字段的值");

struct SourceField {
  std::string name;
  bool isLong = false;
};

// The source table's fields, read once for all rows. The names reach the server's INSERT.
std::string ReadSourceFields(CDaoRecordset& source, const std::string& table,
                             const std::string& longColumn, std::vector<SourceField>* fields) {
  const std::string what = ColumnNameWhat(table);
  short count = source.GetFieldCount();
  for (short i = 0; i < count; ++i) {
    CDaoFieldInfo info;
    source.GetFieldInfo(i, info, AFX_DAO_PRIMARY_INFO);
    if (std::string refusal = PlainNameRefusal(what, info.m_strName); !refusal.empty())
      return refusal;
    // Only the long column's name decides, compared without regard to case.
    bool isLong = !longColumn.empty() && UpperCase936(info.m_strName) == UpperCase936(longColumn);
    fields->push_back({info.m_strName, isLong});
  }
  return std::string();
}

}  // namespace

std::string UploadRows(const std::string& source, const std::string& destination) {
  const std::string longColumn = GetOracleLongColumns(destination);
  std::string sql = FormatV("select * from %s", destination.c_str());
  // Rows go to the server in batches; a failing row ends the upload with its own text.
  ODynaset rows;
  if (rows.Open(g_oraDb, sql.c_str(), ODYNASET_BATCH_UPDATES) == OFAILURE)
    return Format(kCannotOpen, destination.c_str());
  // Every way out writes the rows still queued first: they come before whatever ends the
  // upload, and a failure among them is the first one.
  auto finish = [&rows](std::string result) {
    if (rows.ExecuteBatch() == OFAILURE) return std::string(rows.GetErrorText());
    return result;
  };
  // A box (a bad digit in a piece) hands control to the host while a row is being built: the
  // rows before it are written first. When one of them fails, that failure ends the upload
  // once the box is closed.
  std::string boxFailure;
  BeforeMessageBox writeFirst([&rows, &boxFailure] {
    if (rows.ExecuteBatch() == OFAILURE && boxFailure.empty()) boxFailure = rows.GetErrorText();
  });
  try {
    std::string sourceSql = FormatV("select * from %s", source.c_str());
    CDaoRecordset sourceRows(&g_mdb);
    sourceRows.Open(AFX_DAO_USE_DEFAULT_TYPE, sourceSql.c_str(), 0);
    std::vector<SourceField> fields;
    if (std::string text = ReadSourceFields(sourceRows, source, longColumn, &fields); !text.empty())
      return text;
    // The transfer file counts its rows cheaply, so the host's progress display gets a total.
    ProgressReporter progress(destination, sourceRows.GetRecordCount());
    long long done = 0;
    while (!sourceRows.IsEOF()) {
      if (rows.AddNewRecord() == OFAILURE) return finish(kCannotAdd.str());
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string text = FieldValueText(sourceRows.GetFieldValue(static_cast<int>(i)));
        if (IsFieldValueError(text)) return finish(text);
        if (fields[i].isLong) {
          // The field holds the id of the value's pieces.
          std::string failure = UploadLongValue(rows, longColumn, text, source);
          if (!boxFailure.empty()) return boxFailure;
          if (!failure.empty()) return finish(failure);
        } else if (rows.SetFieldValue(fields[i].name.c_str(), text.c_str()) == OFAILURE) {
          // Every value goes as text, NUMBER ones too: the server converts it whole, and an
          // empty text is a null.
          return finish(kCannotSet.str());
        }
      }
      sourceRows.MoveNext();
      if (rows.Update() == OFAILURE) return rows.GetErrorText();
      // A progress report counts rows that are on the server.
      if (++done % ProgressReporter::kProgressInterval == 0 && rows.ExecuteBatch() == OFAILURE)
        return rows.GetErrorText();
      progress.Step(done);
    }
    if (rows.ExecuteBatch() == OFAILURE) return rows.GetErrorText();
    progress.Finish(done);
    sourceRows.Close();
  } catch (const CDaoException& e) {
    return finish(DaoErrorText(e));
  }
  return std::string();
}

}  // namespace travik
