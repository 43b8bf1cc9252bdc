// Write scopes: one SQLite transaction per exported call, committed on every way out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>

#include "dao_fixture.h"

namespace travik {
namespace {

class WriteScope : public DaoFileTest {
 protected:
  void SetUp() override {
    DaoFileTest::SetUp();
    path_ = Path("scope.db");
    db_.Create(path_.c_str());
    CreateTable("t", {{"v", dbText, 10}});
  }
  // Rows of t as another connection sees them.
  std::string Outside() { return Stored(path_, "select group_concat(v) from t").second; }
  bool Beside(const char* suffix) { return std::filesystem::exists(path_ + suffix); }

  std::string path_;
};

TEST_F(WriteScope, NestedScopesWriteAtTheOutermostCommit) {
  db_.BeginTrans();
  db_.BeginTrans();
  db_.Execute("insert into t values('a')");
  db_.CommitTrans();
  EXPECT_EQ(Outside(), "");
  db_.CommitTrans();
  EXPECT_EQ(Outside(), "a");
  db_.CommitTrans();  // no scope open: nothing happens
  db_.BeginTrans();
  db_.Execute("insert into t values('b')");
  db_.Close();  // Close commits the pending scope
  EXPECT_EQ(Outside(), "a,b");
  EXPECT_FALSE(Beside("-journal"));
  EXPECT_FALSE(Beside("-wal"));
}

TEST_F(WriteScope, AFailedStatementKeepsWhatTheCallWroteBefore) {
  db_.BeginTrans();
  db_.Execute("insert into t values('a')");
  EXPECT_NE(ThrownMessage([&] { db_.Execute("insert into t values('far too long')"); }),
            "(nothing thrown)");
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t");
  rs.AddNew();
  EXPECT_NE(ThrownMessage([&] { rs.SetFieldValue("v", "also too long"); }), "(nothing thrown)");
  EXPECT_NE(ThrownMessage([&] { rs.Update(); }), "(nothing thrown)");
  rs.AddNew();
  rs.SetFieldValue("v", "b");
  rs.Update();
  rs.Close();
  db_.CommitTrans();
  EXPECT_EQ(Outside(), "a,b");
}

TEST_F(WriteScope, ACallThatFillsTheFileReportsItAtCommit) {
  // A page limit makes the file "full" (SQLITE_FULL) without filling a disk.
  db_.Execute("insert into t values('before')");
  db_.Execute("create table big(m TEXT)");
  db_.Execute("pragma max_page_count=12");
  db_.BeginTrans();
  db_.Execute("insert into t values('kept')");
  const std::string failure =
      ThrownMessage([&] { db_.Execute("insert into big values(zeroblob(100000))"); });
  EXPECT_EQ(failure, G("SQL语句执行失败（insert into big values(zeroblob(100000))）："
                       "database or disk is full"));
  // SQLite answers a full file by rolling back the whole transaction, so the row written
  // before is lost too: the commit must say so rather than claim success.
  EXPECT_EQ(ThrownMessage([&] { db_.CommitTrans(); }),
            G("引擎撤销了本次调用在传输文件中的写入：database or disk is full"));
  EXPECT_EQ(Outside(), "before");
}

TEST_F(WriteScope, ACrashInTheMiddleOfACallLeavesTheFileAsItWas) {
  db_.Execute("insert into t values('a')");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    db_.BeginTrans();
    db_.Execute("insert into t values('b')");
    db_.Execute("pragma cache_size=1");
    for (int i = 0; i < 200; ++i) db_.Execute("insert into t select v from t where rowid<3");
    _exit(0);  // no commit, no close: the process dies mid-call
  }
  int status = 0;
  waitpid(child, &status, 0);
  db_.Close();
  db_.Open(path_.c_str());  // the next open rolls the hot journal back
  EXPECT_EQ(Outside(), "a");
}

TEST_F(WriteScope, RowsGoIntoATableWhoseQueryIsStillBeingRead) {
  // "select * from tableinfo" with rows in it: the query is not finished when rows are added.
  db_.Execute("insert into t values('a')");
  db_.Execute("insert into t values('b')");
  db_.BeginTrans();
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t");
  ASSERT_FALSE(rs.IsEOF());
  for (const char* v : {"c", "d"}) {
    rs.AddNew();
    rs.SetFieldValue("v", v);
    rs.Update();
  }
  db_.CommitTrans();
  EXPECT_EQ(Outside(), "a,b,c,d");
  rs.Close();
}

TEST_F(WriteScope, AFileInWalModeIsSwitchedBackToOneFile) {
  db_.Close();
  sqlite3* raw = nullptr;
  sqlite3_open(path_.c_str(), &raw);
  sqlite3_exec(raw, "pragma journal_mode=wal; insert into t values('w')", nullptr, nullptr,
               nullptr);
  sqlite3_close(raw);
  db_.Open(path_.c_str());
  db_.BeginTrans();
  db_.Execute("insert into t values('x')");
  db_.CommitTrans();
  db_.Close();
  EXPECT_FALSE(Beside("-wal"));
  EXPECT_FALSE(Beside("-shm"));
  EXPECT_EQ(Stored(path_, "pragma journal_mode").second, "delete");
  EXPECT_EQ(Outside(), "w,x");
}

TEST(OleDate, SplitsIntoFieldsRoundedToTheNearestSecond) {
  struct Case {
    double date;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {0.0, 1899, 12, 30, 0, 0, 0},
      {2.5, 1900, 1, 1, 12, 0, 0},
      {-1.25, 1899, 12, 29, 6, 0, 0},
      {45351.5 + 0.4 / 86400, 2024, 2, 29, 12, 0, 0},    // 0.4 s rounds down
      {45351.5 + 0.6 / 86400, 2024, 2, 29, 12, 0, 1},    // 0.6 s rounds up
      {45351.0 + 86399.6 / 86400, 2024, 3, 1, 0, 0, 0},  // up into the next day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    const COleDateTime t(c.date);
    EXPECT_EQ((std::vector<int>{t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(), t.GetMinute(),
                                t.GetSecond()}),
              (std::vector<int>{c.y, c.mo, c.d, c.h, c.mi, c.s}));
  }
}

TEST(DaoException, ErrorMessageNeverCutsATwoByteCharacter) {
  const CDaoException e("ab" + G("中文"));  // 2 + 2 * 2 bytes
  struct Case {
    unsigned max;
    std::string kept;
  } cases[] = {{1, ""},
               {3, "ab"},
               {4, "ab"},
               {5, "ab" + G("中")},
               {6, "ab" + G("中")},
               {7, "ab" + G("中文")},
               {100, "ab" + G("中文")}};
  for (const Case& c : cases) {
    char buffer[100];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(e.GetErrorMessage(buffer, c.max));
    EXPECT_EQ(std::string(buffer), c.kept) << c.max;
  }
  char buffer[4];
  EXPECT_FALSE(CDaoException("").GetErrorMessage(buffer, sizeof buffer));
}

}  // namespace
}  // namespace travik
