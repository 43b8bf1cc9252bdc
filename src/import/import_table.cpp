#include "import/import_table.h"

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "import/key_conflicts.h"
#include "import/plain_name.h"
#include "import/row_upload.h"
#include "import/server_table_creation.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kNoSource("要导入的表名怎能为空?");
const Text936 kNoTableInfo("没有要导入的表的信息!");
const Text936 kTabUnreadable("打开表TAB出错!");
const Text936 kSourceWhat("要导入的表名");
const Text936 kDestinationWhat("目标表名");
const Text936 kKeyNameWhat("主键约束名");

// The names go into SQL unquoted on both sides; nothing is sent before they are checked.
std::string RefuseUnplainNames(const std::string& source, const std::string& destination,
                               const std::string& keyName) {
  if (std::string text = PlainNameRefusal(kSourceWhat, source); !text.empty()) return text;
  if (std::string text = PlainNameRefusal(kDestinationWhat, destination); !text.empty())
    return text;
  if (keyName.empty()) return std::string();
  return PlainNameRefusal(kKeyNameWhat, keyName);
}

bool HasTableInfo(const std::string& source) {
  std::string sql =
      FormatV("select * from tableinfo where tablename='%s'", DoubleQuotes(source).c_str());
  CDaoRecordset rows(&g_mdb);
  rows.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
  bool found = !rows.IsEOF();
  rows.Close();
  return found;
}

// 1 when destination is a table of the server user, 0 when not, -1 when the catalogue cannot
// be read.
int ServerTableExists(const std::string& destination) {
  std::string sql = FormatV("select * from tab where tname='%s' AND tabtype='TABLE'",
                            DoubleQuotes(destination).c_str());
  ODynaset tab;
  if (tab.Open(g_oraDb, sql.c_str()) == OFAILURE) return -1;
  if (!tab.IsEOF()) return 1;
  // The server runs the query at its first row; a failure there is no answer.
  return tab.GetErrorText()[0] == '\0' ? 0 : -1;
}

}  // namespace

std::string ImportTable(const std::string& sourceArg, const std::string& destinationArg,
                        const std::string& keyNameArg, int /*unused*/) {
  const std::string source = UpperCase936(sourceArg);
  std::string destination = UpperCase936(destinationArg);
  const std::string keyName = UpperCase936(keyNameArg);
  if (source.empty()) return kNoSource.str();
  if (destination.empty()) destination = source;
  if (std::string text = RefuseUnplainNames(source, destination, keyName); !text.empty())
    return text;
  try {
    if (!HasTableInfo(source)) return kNoTableInfo.str();
    int exists = ServerTableExists(destination);
    if (exists < 0) return kTabUnreadable.str();
    if (exists == 0) {
      // An existing table keeps its columns and keys; keyName is then not used.
      if (std::string text = CreateServerTable(source, destination, keyName); !text.empty())
        return text;
    }
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  if (std::string text = CheckKeyConflicts(source, destination); !text.empty()) return text;
  return UploadRows(source, destination);
}

}  // namespace travik
