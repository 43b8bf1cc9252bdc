/*
 * Checks what a connection does over its life: typed inserts through a set, statements run while
 * another set is open, failed queries, odd credentials, a lost server and shutdown order. The
 * fixture opens one connection per test. Stored data is checked from a second session through
 * Psql, and the server's log shows whether a query ran as a cursor. The tests share one server, so
 * the test that stops it must start it again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/oracle/oracle.h"
#include "support/pg_server.h"

namespace travik {
namespace {

using test::PgServer;

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(PgServer::Instance().ConnectionString().c_str(), PgServer::kUser,
                       PgServer::kPassword),
              OSUCCESS)
        << db_.GetErrorText();
  }
  void Exec(const char* sql) { ASSERT_EQ(db_.ExecuteSQL(sql), OSUCCESS) << db_.GetErrorText(); }
  // Reads the whole server log afresh on each call, so it includes what earlier statements left
  // there.
  static std::string Log() {
    std::ifstream in(PgServer::Instance().LogPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  ODatabase db_;
};

TEST_F(SessionTest, InsertsTypedValuesWithParameters) {
  db_.ExecuteSQL("drop table ins");
  Exec(
      "create table ins(n number(10,2), i integer, d date, c char(2), v varchar2(40), "
      "u varchar2(5), w varchar2(4000), primary key(i))");
  ODynaset set;
  ASSERT_EQ(set.Open(db_, "select * from ins"), OSUCCESS) << set.GetErrorText();
  EXPECT_EQ(set.GetFieldServerType("N"), OTYPE_NUMBER);
  EXPECT_EQ(set.GetFieldServerType("i"), OTYPE_NUMBER);
  EXPECT_EQ(set.GetFieldServerType("D"), OTYPE_DATE);
  EXPECT_EQ(set.GetFieldServerType("C"), OTYPE_CHAR);
  EXPECT_EQ(set.GetFieldServerType("V"), OTYPE_VARCHAR2);
  // An unknown column gives type 0 and no exception.
  EXPECT_EQ(set.GetFieldServerType("NOSUCH"), 0);
  {
    // Without a table to look up, a long varchar still reads as VARCHAR2, not LONG.
    ODynaset wide;
    ASSERT_EQ(wide.Open(db_, "select w from (select * from ins) s"), OSUCCESS);
    EXPECT_EQ(wide.GetFieldServerType(0), OTYPE_VARCHAR2);
  }
  // Quotes, semicolons and a comment mark must come back unchanged as data, which holds only if
  // the value is never read as SQL.
  const char* quote = "it's'; drop table ins; --";
  for (int row = 1; row <= 2; ++row) {
    ASSERT_EQ(set.AddNewRecord(), OSUCCESS);
    ASSERT_EQ(set.SetFieldValue("N", "12.5"), OSUCCESS) << set.GetErrorText();
    ASSERT_EQ(set.SetFieldValue("I", row), OSUCCESS);
    ASSERT_EQ(set.SetFieldValue("D", "2024-02-29 13:14:15"), OSUCCESS);
    // An empty string is stored as null, as Oracle does. Column u is never set and ends up null as
    // well.
    ASSERT_EQ(set.SetFieldValue("C", ""), OSUCCESS);
    ASSERT_EQ(set.SetFieldValue("V", quote), OSUCCESS);
    ASSERT_EQ(set.Update(), OSUCCESS) << set.GetErrorText();
  }
  // The text 12.5 comes back as 12.50 because the column has scale 2.
  EXPECT_EQ(PgServer::Instance().Psql("select n, i, d, c is null, v, u is null from ins "
                                      "order by i"),
            "12.50|1|2024-02-29 13:14:15|t|it's'; drop table ins; --|t\n"
            "12.50|2|2024-02-29 13:14:15|t|it's'; drop table ins; --|t");
  // A duplicate key: the server's own text.
  ASSERT_EQ(set.AddNewRecord(), OSUCCESS);
  // Key 1 exists from the first pass of the loop. The other columns are left unset and may be
  // null, so only the key can fail; 23505 is PostgreSQL's code for a unique violation.
  ASSERT_EQ(set.SetFieldValue("I", 1), OSUCCESS);
  EXPECT_EQ(set.Update(), OFAILURE);
  EXPECT_NE(std::string(set.GetErrorText()).find("23505"), std::string::npos) << set.GetErrorText();
  // Opening only to insert read nothing: the query was never run as a cursor.
  EXPECT_EQ(Log().find("for select * from ins"), std::string::npos);

  ODynaset read;
  ASSERT_EQ(read.Open(db_, "select d, n, i from ins order by i"), OSUCCESS);
  std::string d;
  double n = 0;
  long i = 0;
  // Columns are read from last to first, and N once more by name further down.
  EXPECT_EQ(read.GetFieldValue(2, &i), OSUCCESS);
  EXPECT_EQ(read.GetFieldValue(1, &n), OSUCCESS) << read.GetErrorText();
  // Read in any order: the columns passed over were kept for the row.
  EXPECT_EQ(read.GetFieldValue(0, &d), OSUCCESS) << read.GetErrorText();
  EXPECT_EQ(d, "2024-02-29 13:14:15");
  EXPECT_EQ(read.GetFieldValue("N", &n), OSUCCESS);
  EXPECT_EQ(n, 12.5);
  EXPECT_EQ(i, 1);
  ODynaset again;
  ASSERT_EQ(again.Open(db_, "select d from ins;"), OSUCCESS);
  // Two rows: the refused duplicate left nothing behind.
  EXPECT_EQ(again.GetRecordCount(), 2);
  EXPECT_EQ(again.GetFieldValue(0, &d), OSUCCESS);
  EXPECT_EQ(d, "2024-02-29 13:14:15");
  // A query that is read runs as a cursor; the insert-only set above never did.
  EXPECT_NE(Log().find("with hold for select d from ins"), std::string::npos);
  Exec("drop table ins");
}

TEST_F(SessionTest, StatementsTakeEffectAtOnceWhileASetIsOpen) {
  db_.ExecuteSQL("drop table outer_rows");
  Exec("create table outer_rows(a int)");
  Exec("insert into outer_rows select generate_series(1, 5000)");
  ODynaset outer;
  // Stays open while tables are dropped and made on the same connection; moving on afterwards must
  // still work.
  ASSERT_EQ(outer.Open(db_, "select a from outer_rows order by a"), OSUCCESS);
  int rows = 0;
  while (!outer.IsEOF()) {
    // What the export does for each row: a transient table dropped, made, filled and read.
    db_.ExecuteSQL("drop table longinfo");
    Exec(
        "create table longinfo(longid number(10,0),pieceorder number(10,0),\t\tpiececontent "
        "varchar2(1000),constraint longinof_pk primary key(longid,pieceorder))");
    Exec("insert into longinfo values(1,1,'AB')");
    // One look from outside is enough, so only the first pass asks.
    if (rows == 0) {
      // Seen at once by another session: nothing waits for a commit.
      EXPECT_EQ(PgServer::Instance().Psql("select piececontent from longinfo"), "AB");
    }
    // Lives for one pass only, so it is gone before the table is dropped again.
    ODynaset pieces;
    ASSERT_EQ(pieces.Open(db_,
                          "select pieceorder,piececontent from longinfo where longid=1 "
                          "order by pieceorder"),
              OSUCCESS);
    ASSERT_FALSE(pieces.IsEOF());
    ++rows;
    // Leaves the outer set at row 3 of 5000, so it is closed below with most of its rows unread.
    if (rows == 3) break;
    outer.MoveNext();
  }
  EXPECT_EQ(rows, 3);
  outer.Close();
  Exec("drop table longinfo");
  Exec("drop table outer_rows");
}

TEST_F(SessionTest, BadQueryFailsAtOpenWithTheServersText) {
  ODynaset set;
  EXPECT_EQ(set.Open(db_, "select * from no_such_table"), OFAILURE);
  // 42P01 is PostgreSQL's code for an undefined table. Open itself reports it, before any row is
  // asked for, and the set stays closed.
  EXPECT_NE(std::string(set.GetErrorText()).find("42P01"), std::string::npos) << set.GetErrorText();
  EXPECT_EQ(set.IsOpen(), 0);
  EXPECT_EQ(db_.ExecuteSQL("insert into no_such_table values(1)"), OFAILURE);
  EXPECT_NE(std::string(db_.GetErrorText()).find("no_such_table"), std::string::npos);
}

TEST_F(SessionTest, CredentialsWithSeparatorsAreBraced) {
  // Removes the role left by an earlier run, since this test does not drop it at the end.
  PgServer::Instance().Psql("drop role if exists odd_user");
  // The password holds characters that separate or enclose values in a connection string, so it
  // must be enclosed and escaped to arrive whole.
  PgServer::Instance().Psql("create role odd_user login password 'a;b}c{d=e'");
  ODatabase odd;
  EXPECT_EQ(odd.Open(PgServer::Instance().ConnectionString().c_str(), "odd_user", "a;b}c{d=e"),
            OSUCCESS)
      << odd.GetErrorText();
  // The same password without its last two characters must fail, so the success above depended on
  // the full text. The failed attempt must not show up in the error.
  EXPECT_EQ(odd.Open(PgServer::Instance().ConnectionString().c_str(), "odd_user", "a;b}c{d"),
            OFAILURE);
  EXPECT_EQ(std::string(odd.GetErrorText()).find("a;b}c{d"), std::string::npos);
}

TEST_F(SessionTest, LostConnectionClosesTheDatabase) {
  PgServer::Instance().StopImmediate();
  EXPECT_EQ(db_.ExecuteSQL("select 1"), OFAILURE);
  // The failed statement is what reveals the loss, and the object then reports itself closed.
  EXPECT_EQ(db_.IsOpen(), 0) << db_.GetErrorText();
  // Needed for the Open below and for later tests, which use the same server.
  PgServer::Instance().Start();
  EXPECT_EQ(db_.Open(PgServer::Instance().ConnectionString().c_str(), PgServer::kUser,
                     PgServer::kPassword),
            OSUCCESS);
}

TEST(Lifetime, ShutdownBeforeAnOpenConnectionEnds) {
  // Held by pointer so that the connection can be destroyed at a chosen point, after OShutdown.
  auto db = std::make_unique<ODatabase>();
  ASSERT_NE(OStartup(1), 0);
  ASSERT_EQ(db->Open(PgServer::Instance().ConnectionString().c_str(), PgServer::kUser,
                     PgServer::kPassword),
            OSUCCESS);
  OShutdown();
  // Shutdown does not cut off a connection that is still open; it goes on working until its owner
  // lets go.
  EXPECT_EQ(db->ExecuteSQL("select 1"), OSUCCESS);
  db.reset();
}

}  // namespace
}  // namespace travik
