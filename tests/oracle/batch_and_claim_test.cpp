// Rows queued by Update and written by ExecuteBatch; exclusive claims between connections.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/oracle/oracle.h"
#include "support/pg_server.h"

namespace travik {
namespace {

using test::PgServer;

class BatchAndClaimTest : public ::testing::Test {
 protected:
  void Open(ODatabase& db) {
    ASSERT_EQ(db.Open(PgServer::Instance().ConnectionString().c_str(), PgServer::kUser,
                      PgServer::kPassword),
              OSUCCESS)
        << db.GetErrorText();
  }
  void SetUp() override { Open(db_); }
  // Runs the query in a session of its own, so a test sees just what the server has stored.
  // Trailing newlines are cut so that a one-line answer compares with plain text.
  std::string Psql(const std::string& sql) {
    std::string text = PgServer::Instance().Psql(sql);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  ODatabase db_;
};

TEST_F(BatchAndClaimTest, QueuedRowsWaitForTheBatchAndAClosedSetDropsThem) {
  db_.ExecuteSQL("drop table bq");
  ASSERT_EQ(db_.ExecuteSQL("create table bq(id number(10,0) primary key, v varchar2(10))"),
            OSUCCESS);
  // An ASSERT in a lambda leaves only the lambda: after a failed step the test body goes on to its
  // next line.
  auto add = [](ODynaset& set, int id, const char* v) {
    ASSERT_EQ(set.AddNewRecord(), OSUCCESS);
    ASSERT_EQ(set.SetFieldValue("ID", id), OSUCCESS);
    ASSERT_EQ(set.SetFieldValue("V", v), OSUCCESS);
    ASSERT_EQ(set.Update(), OSUCCESS) << set.GetErrorText();
  };
  {
    ODynaset set;
    ASSERT_EQ(set.Open(db_, "select * from bq", ODYNASET_BATCH_UPDATES), OSUCCESS);
    add(set, 1, "a");
    add(set, 2, "");  // a null among texts: the same statement
    EXPECT_EQ(Psql("select count(*) from bq"), "0");
    ASSERT_EQ(set.ExecuteBatch(), OSUCCESS) << set.GetErrorText();
    EXPECT_EQ(Psql("select id, coalesce(v, '<null>') from bq order by id"), "1|a\n2|<null>");
    EXPECT_EQ(set.ExecuteBatch(), OSUCCESS);  // nothing queued: nothing to do
    // Row 3 is queued but ExecuteBatch is not called again before the set goes out of scope, so
    // the count below stays 2.
    add(set, 3, "c");
  }
  EXPECT_EQ(Psql("select count(*) from bq"), "2");
  // The connection is back in autocommit after a batch, also after a failing one.
  {
    ODynaset set;
    ASSERT_EQ(set.Open(db_, "select * from bq", ODYNASET_BATCH_UPDATES), OSUCCESS);
    add(set, 4, "d");
    // Key 1 is already in the table. Row 4 was written before the failure and stays, row 5 comes
    // after it and is not written, which gives 1,2,4 and then 6 from the plain insert.
    add(set, 1, "dup");
    add(set, 5, "e");
    EXPECT_EQ(set.ExecuteBatch(), OFAILURE);
    EXPECT_NE(std::string(set.GetErrorText()).find("23505"), std::string::npos);
  }
  ASSERT_EQ(db_.ExecuteSQL("insert into bq values(6, 'f')"), OSUCCESS);
  EXPECT_EQ(Psql("select string_agg(id::text, ',' order by id) from bq"), "1,2,4,6");
  db_.ExecuteSQL("drop table bq");
}

TEST_F(BatchAndClaimTest, ASecondClaimWaitsForTheFirstAndADroppedSessionEndsIt) {
  ODatabase other;
  Open(other);
  ASSERT_EQ(db_.BeginExclusive("longinfo"), OSUCCESS) << db_.GetErrorText();
  EXPECT_EQ(db_.BeginExclusive("longinfo"), OFAILURE);  // one claim at a time
  std::atomic<bool> claimed{false};
  std::thread waiter([&] {
    // Upper case on purpose: the claim must meet the one on "longinfo", so names compare without
    // regard to case.
    EXPECT_EQ(other.BeginExclusive("LONGINFO"), OSUCCESS) << other.GetErrorText();
    claimed = true;
  });
  // Gives the waiter time to reach the server; a claim that did not block would have set the flag
  // by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(claimed);
  // Another name is not held.
  ODatabase third;
  Open(third);
  ASSERT_EQ(third.BeginExclusive("othername"), OSUCCESS);
  EXPECT_EQ(third.EndExclusive(), OSUCCESS);
  // Must come before the join, since the waiter cannot return while this claim is held.
  ASSERT_EQ(db_.EndExclusive(), OSUCCESS);
  waiter.join();
  EXPECT_TRUE(claimed);
  // The holder's session dies without ending its claim: the next claimer goes on.
  std::thread next([&] { EXPECT_EQ(db_.BeginExclusive("longinfo"), OSUCCESS); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // At this point "other" holds the claim and db_ waits for it. The filter on granted ends the
  // holder's session and spares the waiting one.
  Psql("select pg_terminate_backend(pid) from pg_locks where locktype = 'advisory' and granted");
  next.join();
  EXPECT_EQ(db_.EndExclusive(), OSUCCESS);
  EXPECT_EQ(Psql("select count(*) from pg_locks where locktype = 'advisory'"), "0");
}

}  // namespace
}  // namespace travik
