/*
 * Gives each import test a new transfer file in a temporary directory, and fills both the file and
 * the server with what the test needs. SetUp opens the file through the library, and the builders
 * then write to that same open file through g_mdb, so they work only until TearDown closes it.
 * ExportedTable combines the smaller builders into what an export leaves behind. Server sends
 * statements through the library's own connection g_oraDb, while Psql asks the test server by a
 * separate way, so results can be checked independently of the client under test.
 */
#include "import/import_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "frame/globals.h"
#include "frame/oracle_connection.h"
#include "platform/dao/dao.h"
#include "platform/host/codepage.h"
#include "platform/host/message_box.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

// The Yes lets OpenMdb create the missing file in SetUp; the context must be the vector that
// collects the texts.
int RecordBox(void* context, const char* text, unsigned type) {
  static_cast<std::vector<std::string>*>(context)->push_back(text);
  return type == MB_YESNO ? IDYES : IDOK;
}

}  // namespace

std::string Cp936(const char* utf8) {
  return Utf8ToCp936(utf8);
}

void ImportTest::SetUpTestSuite() {
  PgServer& server = PgServer::Instance();
  ASSERT_EQ(travik::ConnectOracle(PgServer::kUser, PgServer::kPassword,
                                  server.ConnectionString().c_str()),
            "");
}

void ImportTest::SetUp() {
  // Connects again if an earlier test left the shared connection closed.
  if (!g_oraDb.IsOpen()) SetUpTestSuite();
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/travik-import-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  // Must be set before OpenMdb, which asks whether to create the file that does not exist yet.
  SetMessageBoxHandler(RecordBox, &boxes_);
  ASSERT_STREQ(::OpenMdb((dir_ + "/transfer.mdb").c_str()), "");
  boxes_.clear();  // the create question
}

void ImportTest::TearDown() {
  // The handler points into this fixture's boxes_, so it must be gone before the fixture is
  // destroyed.
  SetMessageBoxHandler(nullptr, nullptr);
  ::CloseMdb();
  // Last registered, first dropped; "if exists" covers tables that the import never created.
  for (auto it = dropAtEnd_.rbegin(); it != dropAtEnd_.rend(); ++it)
    PgServer::Instance().Psql("drop table if exists " + *it + " cascade");
  std::filesystem::remove_all(dir_);
}

std::string ImportTest::Import(const std::string& source, const std::string& destination,
                               const std::string& keyName) {
  return ::ImportTable(source.c_str(), destination.c_str(), keyName.c_str(), 0);
}

void ImportTest::MakeFileTable(const std::string& table,
                               const std::vector<std::pair<std::string, short>>& fields) {
  try {
    CDaoTableDef def(&g_mdb);
    def.Create(table.c_str());
    for (const auto& [name, type] : fields)
      def.CreateField(name.c_str(), type, type == dbText ? 255 : 0, 0);
    def.Append();
    def.Close();
  } catch (const CDaoException& e) {
    // FAIL leaves only this builder: the calling test runs on, but is reported as failed.
    FAIL() << table << ": " << e.message();
  }
}

void ImportTest::AddFileRows(const std::string& table, const std::vector<FileRow>& rows) {
  try {
    CDaoRecordset rs(&g_mdb);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, ("select * from " + table).c_str(), 0);
    // Values go by position, so row[0] fills the first field of the table; a row shorter than the
    // table leaves the remaining fields unset.
    for (const FileRow& row : rows) {
      rs.AddNew();
      for (size_t i = 0; i < row.size(); ++i)
        rs.SetFieldValue(static_cast<int>(i), row[i] ? row[i]->c_str() : nullptr);
      rs.Update();
    }
    rs.Close();
  } catch (const CDaoException& e) {
    FAIL() << table << ": " << e.message();
  }
}

void ImportTest::RecordColumns(const std::string& table,
                               const std::vector<RecordedColumn>& columns) {
  std::vector<FileRow> rows;
  int colno = 0;
  // Scale is written before precision, the reverse of RecordedColumn: {"ID", "NUMBER", 22, 10, 0}
  // as first column of K becomes K, ID, NUMBER, 1, 22, 0, 10.
  for (const RecordedColumn& c : columns)
    rows.push_back({table, c.name, c.type, std::to_string(++colno), std::to_string(c.width),
                    std::to_string(c.scale), std::to_string(c.precision)});
  AddFileRows("tableinfo", rows);
}

void ImportTest::RecordKey(const std::string& table, const std::string& pkname,
                           const std::vector<std::string>& columns) {
  std::vector<FileRow> rows;
  int colno = 0;
  // Numbers the key columns from 1 in the order given, with the number ahead of the name: {"ID",
  // "CODE"} gives 1, ID and 2, CODE.
  for (const std::string& c : columns) rows.push_back({table, pkname, std::to_string(++colno), c});
  AddFileRows("tablepk", rows);
}

void ImportTest::AddPiece(int longid, int pieceorder, const FileValue& content) {
  AddFileRows("longinfo", {{std::to_string(longid), std::to_string(pieceorder), content}});
}

void ImportTest::ExportedTable(const std::string& table, const std::vector<RecordedColumn>& columns,
                               const std::vector<std::string>& key,
                               const std::vector<FileRow>& rows) {
  std::vector<std::pair<std::string, short>> fields;
  for (const RecordedColumn& c : columns) fields.push_back({c.name, dbMemo});
  MakeFileTable(table, fields);
  AddFileRows(table, rows);
  RecordColumns(table, columns);
  // An empty key leaves tablepk without a row for the table.
  if (!key.empty()) RecordKey(table, table + "_PK", key);
}

void ImportTest::FileSql(const std::string& sql) {
  try {
    // Without dbFailOnError, DAO may pass over rows it cannot change and raise nothing to catch.
    g_mdb.Execute(sql.c_str(), dbFailOnError);
  } catch (const CDaoException& e) {
    FAIL() << sql << ": " << e.message();
  }
}

void ImportTest::Server(const std::string& sql) {
  ASSERT_EQ(g_oraDb.ExecuteSQL(sql.c_str()), OSUCCESS) << sql << ": " << g_oraDb.GetErrorText();
}

void ImportTest::CreateServerTable(const std::string& table, const std::string& ddl) {
  PgServer::Instance().Psql("drop table if exists " + table + " cascade");
  // Has to precede the create, since DropAtEnd also drops the table at once.
  DropAtEnd(table);
  Server(ddl);
}

void ImportTest::DropAtEnd(const std::string& name) {
  PgServer::Instance().Psql("drop table if exists " + name + " cascade");
  // Registers a name once, even when a test creates the same table again in a loop.
  if (std::find(dropAtEnd_.begin(), dropAtEnd_.end(), name) == dropAtEnd_.end())
    dropAtEnd_.push_back(name);
}

std::vector<std::string> ImportTest::Psql(const std::string& sql) {
  std::vector<std::string> lines;
  std::istringstream out(PgServer::Instance().Psql(sql));
  // The final newline adds no empty line, and empty output gives an empty vector.
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  return lines;
}

}  // namespace travik::test
