/*
 * Gives each export test its own transfer file in a temporary folder, over a server connection
 * that the tests share, and turns what the export wrote into text that can be compared. A test
 * makes its server tables, runs Export and then calls the readers. FileRows and FileFields go
 * through g_mdb, the file that OpenMdb opened, while Sqlite opens path_ a second time and so sees
 * only what is committed. Errors in the readers are recorded as test failures and not thrown.
 */
#include "export/export_fixture.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frame/globals.h"
#include "frame/oracle_connection.h"
#include "platform/dao/dao.h"
#include "platform/host/codepage.h"
#include "platform/host/message_box.h"
#include "support/pg_server.h"
#include "support/test_mode.h"
#include "travik.h"

namespace travik::test {
namespace {

// context must be the vector given to SetMessageBoxHandler in SetUp, since the cast is unchecked.
// The text is copied into it. A type of exactly MB_YESNO is answered Yes, other types OK.
int RecordBox(void* context, const char* text, unsigned type) {
  static_cast<std::vector<std::string>*>(context)->push_back(text);
  return type == MB_YESNO ? IDYES : IDOK;
}

std::string VariantText(const COleVariant& v) {
  switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return "<null>";
    case VT_I2:
      return std::to_string(v.iVal);
    case VT_I4:
      return std::to_string(v.lVal);
    case VT_R8: {
      char text[32];
      // Fifteen significant digits keep decimal values readable: 0.1 gives "0.1", where seventeen
      // would give "0.10000000000000001".
      std::snprintf(text, sizeof text, "%.15g", v.dblVal);
      return text;
    }
    case VT_BSTR:
      return v.strVal;
    default:
      // A type without a case, such as a blob, shows its type number and not its contents.
      return "<vt " + std::to_string(v.vt) + ">";
  }
}

// As a host does before it unloads the library.
class DisconnectAtEnd : public ::testing::Environment {
 public:
  // Runs once, after the tests of all suites, which is why no suite closes the shared connection
  // itself.
  void TearDown() override { travik::DisConnectOracle(); }
};
// The initializer registers the environment before main starts running tests. googletest owns the
// object, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kDisconnectAtEnd =
    ::testing::AddGlobalTestEnvironment(new DisconnectAtEnd);

}  // namespace

std::string Cp936(const char* utf8) {
  return Utf8ToCp936(utf8);
}

bool ExportTest::Light() {
  return LightRun();
}

void ExportTest::SetUpTestSuite() {
  PgServer& server = PgServer::Instance();
  ASSERT_EQ(travik::ConnectOracle(PgServer::kUser, PgServer::kPassword,
                                  server.ConnectionString().c_str()),
            "");
}

void ExportTest::SetUp() {
  // A test may have disconnected, as one that forks exporting children does; the next test then
  // connects again.
  if (!g_oraDb.IsOpen()) SetUpTestSuite();
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/travik-export-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  // The handler has to be in place before NewTransferFile, because OpenMdb asks before it creates
  // a file and needs the Yes.
  SetMessageBoxHandler(RecordBox, &boxes_);
  NewTransferFile();
}

void ExportTest::NewTransferFile() {
  ::CloseMdb();
  // The number rises with each call in a test (transfer1.mdb, transfer2.mdb), so the path is new
  // each time; earlier files stay until TearDown.
  path_ = dir_ + "/transfer" + std::to_string(++files_) + ".mdb";
  ASSERT_STREQ(::OpenMdb(path_.c_str()), "");
  boxes_.clear();  // the create question
}

void ExportTest::TearDown() {
  // The handler holds a pointer to boxes_, which dies with this fixture, so it is taken out first.
  SetMessageBoxHandler(nullptr, nullptr);
  ::CloseMdb();
  // Last registered, first dropped; cascade also removes what depends on a table.
  for (auto it = dropAtEnd_.rbegin(); it != dropAtEnd_.rend(); ++it)
    PgServer::Instance().Psql("drop table if exists " + *it + " cascade");
  std::filesystem::remove_all(dir_);
}

std::string ExportTest::Export(const std::string& table, const std::string& where) {
  return ::ExportTable(table.c_str(), where.c_str());
}

void ExportTest::CreateServerTable(const std::string& table, const std::string& ddl) {
  PgServer::Instance().Psql("drop table if exists " + table + " cascade");
  // Registered before the ddl runs, so the table is dropped even if a later step fails; "if
  // exists" covers a table that was never made.
  DropAtEnd(table);
  Server(ddl);
}

void ExportTest::Server(const std::string& sql) {
  // A failure returns from this helper only; the calling test goes on.
  ASSERT_EQ(g_oraDb.ExecuteSQL(sql.c_str()), OSUCCESS) << sql << ": " << g_oraDb.GetErrorText();
}

std::string ExportTest::Psql(const std::string& sql) {
  return PgServer::Instance().Psql(sql);
}

void ExportTest::DropAtEnd(const std::string& name) {
  // A table created twice in one test keeps its first place and is dropped once.
  if (std::find(dropAtEnd_.begin(), dropAtEnd_.end(), name) == dropAtEnd_.end())
    dropAtEnd_.push_back(name);
}

std::vector<std::string> ExportTest::FileRows(const std::string& sql) {
  std::vector<std::string> rows;
  try {
    CDaoRecordset rs(&g_mdb);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, sql.c_str(), 0);
    const short count = rs.GetFieldCount();
    for (; !rs.IsEOF(); rs.MoveNext()) {
      std::string row;
      // A row of 1, null and x becomes "1|<null>|x". A '|' inside a value is not escaped.
      for (short i = 0; i < count; ++i) row += (i ? "|" : "") + VariantText(rs.GetFieldValue(i));
      rows.push_back(row);
    }
  } catch (const CDaoException& e) {
    // The rows read before the error are still returned.
    ADD_FAILURE() << sql << ": " << e.message();
  }
  return rows;
}

std::vector<std::string> ExportTest::FileFields(const std::string& table) {
  std::vector<std::string> fields;
  try {
    CDaoTableDef def(&g_mdb);
    def.Open(table.c_str());
    for (short i = 0; i < def.GetFieldCount(); ++i) {
      CDaoFieldInfo info;
      def.GetFieldInfo(i, info);
      fields.push_back(info.m_strName + " " + std::to_string(info.m_nType) + " " +
                       std::to_string(info.m_lSize));
    }
  } catch (const CDaoException& e) {
    ADD_FAILURE() << table << ": " << e.message();
  }
  return fields;
}

// Two states are compared as plain text, so the four fixed tables come first, sorted where they
// can hold several rows, and the others follow by name.
std::string ExportTest::FileState() {
  std::string state = std::string("tables: ") + ::GetTableNameofMdb() + "\n";
  auto add = [&](const std::string& sql) {
    for (const std::string& row : FileRows(sql)) state += row + "\n";
  };
  add("select * from tableinfo order by tablename, colno");
  add("select * from tablepk order by tablename, colno");
  add("select * from longinfo order by longid, pieceorder");
  add("select * from longid");
  // The fixed tables are left out here because they are already in the text. lower() matches them
  // in either case, and SQLite's like ignores ASCII case by itself.
  for (const std::string& row :
       Sqlite("select name from sqlite_master where type='table' and name not like 'sqlite%' and "
              "lower(name) not in ('tableinfo','tablepk','longinfo','longid') and name not like "
              "'MSys%' order by name")) {
    state += row + ":\n";
    add("select * from " + row);
  }
  return state;
}

std::vector<std::string> ExportTest::Sqlite(const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path_;
    // SQLite usually hands back a handle even when opening fails, and it must be closed too.
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
  } else {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::string row;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        // The pointer is null for a null value and valid only until the next step, so the text is
        // copied at once.
        const unsigned char* text = sqlite3_column_text(stmt, i);
        row += (i ? "|" : "") +
               (text ? std::string(reinterpret_cast<const char*>(text)) : std::string("<null>"));
      }
      rows.push_back(row);
    }
  }
  // Finalizing must come before closing, or sqlite3_close refuses and the connection stays open.
  // After a failed prepare stmt is null, which is allowed.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

}  // namespace travik::test
