/*
 * Runs an export as a chain of steps, each returning an empty text or the message that ends it;
 * the earlier copy is deleted only once the checks and the schema capture have succeeded.
 */
#include "export/export_table.h"

#include "export/export_request.h"
#include "export/mdb_table.h"
#include "export/row_copy.h"
#include "export/schema_capture.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "mdb/transfer_file.h"

namespace travik {

std::string ExportTable(const std::string& table, const std::string& where) {
  // Upper-cased before the checks, which compare it exactly: tableinfo must match the bookkeeping
  // name TABLEINFO.
  const std::string name = UpperCase936(table);
  if (std::string text = CheckExportRequest(name, where); !text.empty()) return text;
  if (std::string text = CaptureSchema(name); !text.empty()) return text;
  return RebuildMdbTable(name, where);
}

std::string RebuildMdbTable(const std::string& table, const std::string& where) {
  if (MdbTableExists(table)) {
    try {
      g_mdb.DeleteTableDef(table.c_str());
    } catch (const CDaoException& e) {
      return DaoErrorText(e);
    }
  }
  if (std::string text = CreateMdbTable(table); !text.empty()) return text;
  return DownloadRows(table, where);
}

}  // namespace travik
