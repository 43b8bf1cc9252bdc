// The rows of an export: values whole, nulls, refusals by the transfer file and by the
// server, progress, and a server lost in the middle.
#include <gtest/gtest.h>

#include <fstream>

#include "export/export_fixture.h"
#include "export/row_copy.h"
#include "frame/globals.h"
#include "frame/oracle_connection.h"
#include "platform/dao/dao.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using Rows = std::vector<std::string>;

// Checks what happens to the rows themselves on their way from the server into the copy. Most
// tests go through Export; one calls DownloadRows directly on copies made by hand, to reach
// mismatches between copy and server. Progress reports arrive through a global handler whose
// context points to a local Progress object, so the handler has to be removed before that object
// goes out of scope. The last test stops the server during a copy and must start and connect it
// again afterwards.
std::string Repeat(const std::string& piece, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

using RowCopy = ExportTest;

TEST_F(RowCopy, ValuesTravelWholeAndNullsStayNull) {
  CreateServerTable("whole",
                    "create table whole(ID NUMBER(5) primary key, V VARCHAR2(4000), L LONG, "
                    "C VARCHAR2(20))");
  // Row 1 carries 30 * 10 = 300 characters in V and 10 * 10000 = 100000 in L, so a cut at a
  // smaller size would show. In row 3 the quote must arrive single and the lone space must not
  // turn into a null.
  Psql(
      "insert into whole values (1, repeat('0123456789', 30), repeat('abcdefghij', 10000), "
      "'中文'), (2, null, '', null), (3, 'O''NEIL', 'x', ' ')");
  ASSERT_EQ(Export("whole"), "");
  EXPECT_EQ(FileRows("select ID, V, L, C from WHOLE order by ID"),
            (Rows{"1|" + Repeat("0123456789", 30) + "|" + Repeat("abcdefghij", 10000) + "|" +
                      Cp936("中文"),
                  // An empty text and a null both arrive as null.
                  "2|<null>|<null>|<null>", "3|O'NEIL|x| "}));
  // Reads the file without the conversion to code page 936: the stored text itself is UTF-8.
  EXPECT_EQ(Sqlite("select C from WHOLE where ID='1'"), Rows{"中文"});
}

TEST_F(RowCopy, AValueTooLongForItsFieldNamesTableFieldAndValue) {
  // A NUMBER's field holds 64 characters; this value has 70.
  CreateServerTable("bignum", "create table bignum(ID NUMBER(5) primary key, N NUMBER)");
  const std::string big = "1" + std::string(69, '0');
  Psql("insert into bignum values (1, 5)");
  Psql("insert into bignum values (2, " + big + ")");
  const std::string result = Export("bignum");
  const std::string prefix = Cp936(("表：BIGNUM，列N，值" + big + " 发生错误").c_str());
  ASSERT_GT(result.size(), prefix.size()) << result;  // the engine's text follows
  EXPECT_EQ(result.substr(0, prefix.size()), prefix);
  // The row copied before the failure stays in the file; a failed export does not take back what
  // it has already written.
  EXPECT_EQ(FileRows("select ID, N from BIGNUM"), Rows{"1|5"});
}

TEST_F(RowCopy, RefusalsOfTheServerQueryAndOfAMissingKey) {
  CreateServerTable("rq", "create table rq(ID NUMBER(5) primary key, A VARCHAR2(5))");
  CreateServerTable("nk", "create table nk(ID NUMBER(5))");
  Psql("insert into rq values (1, 'a')");
  Psql("insert into nk values (1)");
  // Copies that do not match their server tables, made by hand.
  for (const char* table : {"RQ", "NK"}) {
    // A DAO table definition reaches the database with Append, so its fields are created before
    // that call.
    CDaoTableDef copy(&g_mdb);
    copy.Create(table);
    copy.CreateField("ID", dbText, 64);
    if (std::string(table) == "RQ") copy.CreateField("NOSUCH", dbText, 10);
    copy.Append();
  }
  const std::string failed = DownloadRows("RQ", "");
  // The column list comes from the copy's fields, not from the server table, which is why NOSUCH
  // gets into the query. An empty condition adds no where clause.
  const std::string sql = "select ID,NOSUCH from RQ";
  // Guards the subtraction below: with a shorter message the unsigned difference would wrap around
  // and substr would throw.
  ASSERT_GT(failed.size(), sql.size());
  EXPECT_EQ(failed.substr(failed.size() - sql.size()), sql) << failed;
  EXPECT_NE(failed.find("nosuch"), std::string::npos) << failed;  // the server's text

  EXPECT_EQ(DownloadRows("NK", ""), Cp936("没有找到表NK的主键，无法采集记录"));
  // The missing key is noticed before a row is stored, although the server's NK has one.
  EXPECT_TRUE(FileRows("select * from NK").empty());
}

// The process's peak resident memory in kB.
long PeakMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // The number starts after the six characters of "VmHWM:"; stol skips the blanks before it and
  // stops at the unit.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  // Reached when the status file cannot be read or has no such line.
  return -1;
}

TEST_F(RowCopy, MemoryStaysFlatFromATenthOfAMillionRowsToAMillion) {
  if (Light()) GTEST_SKIP() << "heavy";
  CreateServerTable("mil", "create table mil(ID NUMBER(10) primary key, V VARCHAR2(40))");
  Psql("insert into mil select g, 'some text value ' || g from generate_series(1, 100000) g");
  ASSERT_EQ(Export("mil"), "");
  // The peak does not fall when memory is freed, so the small export has to run first; the later
  // difference is then what the larger one added.
  const long tenth = PeakMemoryKb();
  // Adds 900000 rows to the 100000 already there, and the next export copies the whole million
  // again.
  Psql("insert into mil select g, 'some text value ' || g from generate_series(100001, 1000000) g");
  ASSERT_EQ(Export("mil"), "");
  EXPECT_EQ(FileRows("select count(*) from MIL"), Rows{"1000000"});
  // Holding the rows would take well over 40 MB more.
  EXPECT_LT(PeakMemoryKb() - tenth, 16 * 1024);
}

struct Progress {
  std::vector<std::string> calls;
  bool stopServer = false;
};

// Runs while Export is still at work, and notes a call as "MANY 5000 -1": table, rows done, total.
void RecordProgress(void* context, const char* table, long long done, long long total) {
  auto* progress = static_cast<Progress*>(context);
  progress->calls.push_back(std::string(table) + " " + std::to_string(done) + " " +
                            std::to_string(total));
  // The call has just been added, so a size of 1 means the first report: the server stops once,
  // with the copy under way.
  if (progress->stopServer && progress->calls.size() == 1) PgServer::Instance().StopImmediate();
}

TEST_F(RowCopy, ReportsProgressEveryFiveThousandRowsAndAtTheEnd) {
  CreateServerTable("many", "create table many(ID NUMBER(10) primary key, V VARCHAR2(20))");
  Psql("insert into many select g, 'row ' || g from generate_series(1, 12000) g");
  Progress progress;
  TravikSetProgressHandler(RecordProgress, &progress);
  // EXPECT rather than ASSERT, because an ASSERT would leave the test here with the handler still
  // pointing at the local progress object.
  EXPECT_EQ(Export("many"), "");
  TravikSetProgressHandler(nullptr, nullptr);
  // 12000 rows give two full steps of 5000 and a closing report for the remaining 2000. The total
  // is -1 throughout, even in the last call.
  EXPECT_EQ(progress.calls, (Rows{"MANY 5000 -1", "MANY 10000 -1", "MANY 12000 -1"}));
  EXPECT_EQ(FileRows("select count(*) from MANY"), Rows{"12000"});
  EXPECT_EQ(FileRows("select V from MANY where ID='12000'"), Rows{"row 12000"});
}

// Last in this file: it stops the server and starts it again.
TEST_F(RowCopy, AServerLostInTheMiddleIsAFailureNotTheEnd) {
  // Both sizes lie far above 5000, so the first report comes while many rows are still unread.
  const int rows = Light() ? 30000 : 100000;
  CreateServerTable("lost", "create table lost(ID NUMBER(10) primary key, V VARCHAR2(20))");
  Psql("insert into lost select g, 'row ' || g from generate_series(1, " + std::to_string(rows) +
       ") g");
  Progress progress;
  progress.stopServer = true;
  TravikSetProgressHandler(RecordProgress, &progress);
  const std::string result = Export("lost");
  TravikSetProgressHandler(nullptr, nullptr);
  PgServer::Instance().Start();
  // The library's connection was lost with the server, so starting the server is not enough; a new
  // connection is made before the result is judged.
  ASSERT_EQ(travik::ConnectOracle(PgServer::kUser, PgServer::kPassword,
                                  PgServer::Instance().ConnectionString().c_str()),
            "");
  const std::string prefix = Cp936("读取表LOST的");
  ASSERT_GT(result.size(), prefix.size()) << result;
  EXPECT_EQ(result.substr(0, prefix.size()), prefix) << result;
  const Rows count = FileRows("select count(*) from LOST");
  ASSERT_EQ(count.size(), 1u);
  // Fewer rows than the server had: the copy really broke off midway, and the message did not come
  // after a complete one.
  EXPECT_LT(std::stoi(count[0]), rows);
}

}  // namespace
}  // namespace travik::test
