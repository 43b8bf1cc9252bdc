#include "export/long_raw_download.h"

#include <algorithm>

#include "export/hex_piece.h"
#include "export/long_id.h"
#include "export/transient_long_table.h"
#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/sql_text.h"
#include "platform/host/message_box.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kNoLongId("表%s：从longid取LONG RAW值的编号出错，导出停止：");
const Text936 kOpenFailed("Error Open RecordSet:");
const Text936 kNotUnique("拆时记录不唯一!");
const Text936 kPieceInsertFailed("ERROR");
const Text936 kPiecesUnreadable("取列出错！");
const Text936 kDownLongFailed("DownLong出错!");

// Texts of at most 255 bytes (names, key values) and of one piece (1000 characters).
constexpr unsigned short kValueLimit = 256;
constexpr unsigned short kPieceLimit = 1002;

std::string DropLastAnd(std::string text) {
  static constexpr size_t kAnd = 5;  // " AND "
  if (text.size() >= kAnd) text.resize(text.size() - kAnd);
  return text;
}

}  // namespace

std::string EnsureLongField(const std::string& table, const std::string& longColumn) {
  try {
    bool exists = false;
    {
      CDaoRecordset copy(&g_mdb);
      std::string sql = FormatV("select * from %s where 1=2", table.c_str());
      copy.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
      short count = copy.GetFieldCount();
      for (short i = 0; i < count && !exists; ++i) {
        CDaoFieldInfo info;
        copy.GetFieldInfo(i, info, AFX_DAO_PRIMARY_INFO);
        exists = info.m_strName == longColumn;
      }
      copy.Close();
    }
    if (!exists) {
      CDaoTableDef definition(&g_mdb);
      definition.Open(table.c_str());
      definition.CreateField(longColumn.c_str(), dbText, 15, 0);
      definition.Close();
    }
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

LongKeyConditions BuildKeyConditions(const std::vector<std::string>& keyColumns,
                                     const std::string& where, const std::string& longColumn,
                                     const ODynaset& row) {
  std::string serverCondition;
  std::string fileCondition;
  for (const std::string& key : keyColumns) {
    char value[kValueLimit] = {};
    row.GetFieldValue(key.c_str(), value, sizeof value);
    std::string quoted = DoubleQuotes(value);
    if (row.GetFieldServerType(key.c_str()) == OTYPE_NUMBER)
      serverCondition += key + "=" + value;
    else
      serverCondition += key + "='" + quoted + "'";
    serverCondition += " AND ";
    // The copy holds every value as text.
    fileCondition += key + "='" + quoted + "' AND ";
  }
  fileCondition = DropLastAnd(fileCondition);
  // In parentheses, so that an OR in the caller's condition cannot reach past the key.
  if (!where.empty()) serverCondition += "(" + where + ") AND ";
  serverCondition = DropLastAnd(serverCondition);
  serverCondition += " AND " + longColumn + " is not null";
  return {serverCondition, fileCondition};
}

std::string DownLong(const std::string& table, const std::string& longColumn,
                     const std::vector<std::string>& keyColumns, const std::string& where,
                     const ODynaset& row) {
  std::string failure;
  int id = NextLongId(&failure);
  // Nothing may be stored under 0: a later value would share the id.
  if (id == 0) return Format(kNoLongId, table.c_str()) + failure;

  const LongKeyConditions conditions = BuildKeyConditions(keyColumns, where, longColumn, row);
  std::string sql = FormatV("select %s from %s where %s", longColumn.c_str(), table.c_str(),
                            conditions.server.c_str());
  {
    // The value's whole trip through the transient table, so that another export under the
    // same user cannot empty it or add its own pieces meanwhile.
    TransientLongTableClaim claim;
    if (!claim.failure().empty()) return claim.failure();
    if (std::string text = SplitLong(sql, id); !text.empty()) return text;
    if (!CopyLongPieces(id)) return kDownLongFailed.str();
    RemoveTransientPieces(id);
  }

  std::string update = FormatV(
      "update %s set %s='%d' where %s \t\t\t\t\tand exists (select * from longinfo where "
      "longid=%d)",
      table.c_str(), longColumn.c_str(), id, conditions.file.c_str(), id);
  try {
    g_mdb.Execute(update.c_str(), dbFailOnError);
  } catch (const CDaoException& e) {
    return DaoErrorText(e);
  }
  return std::string();
}

std::string SplitLong(const std::string& sql, int id) {
  // Cleared of this id, not dropped and created again: the table lives for the whole export.
  // Cleared before the select, so that a value that is not there (a null, or a row the key
  // does not find) leaves no piece for CopyLongPieces to read.
  RemoveTransientPieces(id);
  ODynaset value;
  if (value.Open(g_oraDb, sql.c_str()) == OFAILURE) return kOpenFailed.str() + sql;
  if (value.IsEOF()) {
    // The server runs the select at its first row: a failure there is not "no row".
    if (value.GetErrorText()[0] != '\0') return kOpenFailed.str() + sql;
    return std::string();
  }
  // The pieces go in batches, several per statement.
  ODynaset pieces;
  if (pieces.Open(g_oraDb, "select * from longinfo", ODYNASET_BATCH_UPDATES) == OFAILURE)
    return kPieceInsertFailed.str();
  try {
    OField field = value.GetField(0);
    const long size = field.GetServerSize();
    for (long k = 0; PIECE_BYTES * k < size; ++k) {
      const long offset = PIECE_BYTES * k;
      const long length = std::min(PIECE_BYTES, size - offset);
      const char* bytes = nullptr;
      if (field.GetChunk(&bytes, offset, static_cast<unsigned short>(length)) == OFAILURE ||
          bytes == nullptr)
        return std::string("GetChunk") + value.GetErrorText();
      std::string piece =
          HexPiece(reinterpret_cast<const unsigned char*>(bytes), static_cast<size_t>(length));
      if (pieces.AddNewRecord() == OFAILURE || pieces.SetFieldValue("LONGID", id) == OFAILURE ||
          pieces.SetFieldValue("PIECEORDER", static_cast<int>(k)) == OFAILURE ||
          pieces.SetFieldValue("PIECECONTENT", piece.c_str()) == OFAILURE ||
          pieces.Update() == OFAILURE)
        return kPieceInsertFailed.str();
    }
  } catch (const OException& e) {
    pieces.ExecuteBatch();  // the pieces read so far stay in the table
    return std::string(e.GetFailedMethodName()) + e.GetErrorText();
  }
  if (pieces.ExecuteBatch() == OFAILURE) return kPieceInsertFailed.str();
  // Checked after the value is read: moving on first would leave the row whose value is
  // wanted. A key finds one row at most, so this costs one fetch and no count query.
  if (value.MoveNext() == OFAILURE) return value.GetErrorText() + sql;
  if (!value.IsEOF()) return kNotUnique.str();
  return std::string();
}

bool CopyLongPieces(int id) {
  std::string sql = FormatV(
      "select pieceorder,piececontent from longinfo where longid=%d order by pieceorder", id);
  ODynaset pieces;
  if (pieces.Open(g_oraDb, sql.c_str()) == OFAILURE) {
    AfxMessageBox(kPiecesUnreadable.str() + pieces.GetErrorText(), MB_OK, 0);
    return false;
  }
  g_mdb.Execute(FormatV("delete from longinfo where longid=%d", id).c_str(), dbFailOnError);
  // The server runs the query at its first row; a failure there is no empty piece list.
  if (pieces.IsEOF() && pieces.GetErrorText()[0] != '\0') {
    AfxMessageBox(kPiecesUnreadable.str() + pieces.GetErrorText(), MB_OK, 0);
    return false;
  }
  while (!pieces.IsEOF()) {
    char content[kPieceLimit] = {};
    char order[kPieceLimit] = {};
    pieces.GetFieldValue(1, content, sizeof content);
    pieces.GetFieldValue(0, order, sizeof order);
    std::string insert =
        FormatV("insert into longinfo(longid,pieceorder,piececontent) \t\t\tvalues(%d,%s,'%s')", id,
                order, DoubleQuotes(content).c_str());
    g_mdb.Execute(insert.c_str(), dbFailOnError);
    // A piece list cut short would store part of the value as if it were whole.
    if (pieces.MoveNext() == OFAILURE) {
      AfxMessageBox(kPiecesUnreadable.str() + pieces.GetErrorText(), MB_OK, 0);
      return false;
    }
  }
  return true;
}

}  // namespace travik
