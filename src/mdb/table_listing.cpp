// GetTableNameofMdb: the user tables of the transfer file, without the engine's system tables
// (names beginning with MSys, with that case) and the four bookkeeping tables (in any case).
#include <cctype>
#include <string_view>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "mdb/transfer_file.h"
#include "platform/dao/dao.h"

namespace travik {
namespace {

// Case-insensitive equality of two 936 texts: only single-byte letters fold; the second byte
// of a two-byte character, which may look like an ASCII letter, compares exactly.
bool Equals936NoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 0x81 && i + 1 < a.size()) {
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return true;
}

bool IsHidden(const std::string& name) {
  if (name.rfind("MSys", 0) == 0) return true;
  for (const char* bookkeeping : {"tableinfo", "tablepk", "longid", "longinfo"})
    if (Equals936NoCase(name, bookkeeping)) return true;
  return false;
}

}  // namespace

std::string GetTableNameofMdb() {
  std::string list;
  try {
    const short count = g_mdb.GetTableDefCount();
    for (short i = 0; i < count; ++i) {
      CDaoTableDefInfo info;
      g_mdb.GetTableDefInfo(i, info, AFX_DAO_PRIMARY_INFO);
      if (IsHidden(info.m_strName)) continue;
      list += info.m_strName;
      list += ';';
    }
  } catch (const CDaoException& e) {
    return "Error;" + DaoErrorText(e);
  }
  return list;
}

}  // namespace travik
