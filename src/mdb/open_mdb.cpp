// OpenMdb and CloseMdb: the transfer file in g_mdb, created after asking the user when it
// cannot be opened, and completed with whichever bookkeeping tables it lacks.
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "mdb/bookkeeping_tables.h"
#include "mdb/mdb_messages.h"
#include "mdb/transfer_file.h"
#include "platform/dao/dao.h"
#include "platform/host/message_box.h"

namespace travik {
namespace {

void CloseQuietly() {
  try {
    if (g_mdb.IsOpen()) g_mdb.Close();
  } catch (const CDaoException&) {
    // Close has closed the file; what it could not commit is already reported to no one.
  }
}

}  // namespace

bool TryOpenMdb(const std::string& path) {
  CloseQuietly();
  try {
    g_mdb.Open(path.c_str(), false, false, "");
  } catch (const CDaoException&) {
    return false;  // why it failed is not reported: the user is asked instead
  }
  return true;
}

std::string CreateMdb(const std::string& path) {
  CloseQuietly();
  try {
    g_mdb.Create(path.c_str(), dbLangGeneral, 0);
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

std::string OpenMdb(const std::string& path) {
  if (path.empty()) return kMdbEmptyPath;
  CloseQuietly();
  if (!TryOpenMdb(path)) {
    if (AfxMessageBox(Format(kMdbAskCreate, path.c_str()), MB_YESNO, 0) != IDYES)
      return kMdbNoSuchFile;
    std::string failure = CreateMdb(path);
    if (!failure.empty()) return failure;
  }
  struct Bookkeeping {
    const char* name;
    std::string (*create)();
    const Text936& suffix;
  };
  const Bookkeeping tables[] = {{"tableinfo", CreateTableInfo, kMdbWhileTableInfo},
                                {"tablepk", CreateTablePk, kMdbWhileTablePk},
                                {"longinfo", CreateLongInfo, kMdbWhileLongInfo}};
  for (const Bookkeeping& table : tables) {
    if (MdbTableExists(table.name)) continue;
    const std::string failure = table.create();
    if (!failure.empty()) return failure + table.suffix.str();
  }
  return std::string();
}

void CloseMdb() {
  if (!g_mdb.IsOpen()) return;
  CloseQuietly();
  AfxDaoTerm();
}

}  // namespace travik
