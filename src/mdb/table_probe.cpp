#include "frame/globals.h"
#include "mdb/transfer_file.h"
#include "platform/dao/dao.h"
#include "platform/host/text936.h"

namespace travik {

// The name goes into the SQL as it is, so a name that is no table, or no name at all (a blank
// in it), answers no like every other failure.
bool MdbTableExists(const std::string& name) {
  try {
    CDaoRecordset probe(&g_mdb);
    probe.Open(AFX_DAO_USE_DEFAULT_TYPE,
               FormatV("select * from %s where 1=2", name.c_str()).c_str(), 0);
    probe.Close();
  } catch (const CDaoException&) {
    return false;
  }
  return true;
}

}  // namespace travik
