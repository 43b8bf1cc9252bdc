/*
 * Reads the counter, adds one and stores the result before handing it out: a stored 41 becomes 42,
 * and an empty table gets a row holding 1.
 */
#include "export/long_id.h"

#include <cstdint>
#include <limits>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

// Ids start at 1; a stored value from which no next positive 32-bit id follows is refused.
const Text936 kCounterUnusable("longid的curid值为%d，无法得出下一个编号");

int32_t StoredId(const COleVariant& value) {
  switch (value.vt) {
    case VT_I4:
      return value.lVal;
    case VT_I2:
      return value.iVal;
    // Any other type, null included, counts as 0, so the next id is 1.
    default:
      return 0;
  }
}

}  // namespace

int NextLongId(std::string* failure) {
  try {
    std::string statement;
    int id = 0;
    {
      CDaoRecordset counter(&g_mdb);
      counter.Open(AFX_DAO_USE_DEFAULT_TYPE, "select curid from longid", 0);
      if (counter.IsEOF()) {
        id = 1;
        statement = FormatV("insert into longid values(%d) ", id);
      } else {
        int32_t stored = StoredId(counter.GetFieldValue(0));
        // The maximum is refused here because adding one to it would overflow.
        if (stored < 0 || stored == std::numeric_limits<int32_t>::max()) {
          if (failure) *failure = Format(kCounterUnusable, static_cast<int>(stored));
          return 0;
        }
        id = stored + 1;
        statement = FormatV("update longid set curid=%d ", id);
      }
      counter.Close();
    }
    // With dbFailOnError a failed write throws, so an id that was not stored is never returned.
    g_mdb.Execute(statement.c_str(), dbFailOnError);
    return id;
  } catch (const CDaoException& e) {
    if (failure) *failure = DaoErrorText(e);
    return 0;
  }
}

}  // namespace travik
