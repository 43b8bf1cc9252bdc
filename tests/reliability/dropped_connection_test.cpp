// The server connection cut in the middle of an export or an import: the backend terminated
// from a second connection, or the server stopped at once. The call answers with a message
// within seconds, the transfer file holds what a failure at that point leaves, and after
// ConnectOracle the same call succeeds.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/host/progress.h"
#include "reliability/reliability_fixture.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

enum class Cut { kTerminate, kStop };

std::string CutName(Cut cut) {
  return cut == Cut::kTerminate ? "pg_terminate_backend" : "pg_ctl stop -m immediate";
}

// Fires once, on the progress report whose rows done equal atDone.
struct ProgressCut {
  long long atDone;
  std::function<void()> fire;
  bool fired = false;
};

void CutOnProgress(void* context, const char*, long long done, long long) {
  auto* cut = static_cast<ProgressCut*>(context);
  if (cut->fired || done != cut->atDone) return;
  cut->fired = true;
  cut->fire();
}

class DroppedConnectionTest : public ReliabilityTest {
 protected:
  // The test cluster runs with synchronous_commit off, so an immediate stop may lose the last
  // commits; here each commit is in the server's log before it is answered, so that what the
  // import wrote before the cut is still there after the restart.
  void SetUp() override {
    Psql("alter role travik set synchronous_commit = on");
    ASSERT_EQ(Connect(), "");
    ReliabilityTest::SetUp();
  }
  void TearDown() override {
    if (stopped_) PgServer::Instance().Start();
    stopped_ = false;
    ReliabilityTest::TearDown();
    Psql("alter role travik reset synchronous_commit");
  }

  // Cuts the library's connection now.
  void CutNow(Cut cut, int backend) {
    if (cut == Cut::kTerminate) {
      Psql("select pg_terminate_backend(" + std::to_string(backend) + ", 5000)");
    } else {
      PgServer::Instance().StopImmediate();
      stopped_ = true;
    }
  }

  // After the cut: the server back (when it was stopped) and the library connected again.
  void Reconnect() {
    if (stopped_) PgServer::Instance().Start();
    stopped_ = false;
    ASSERT_EQ(Connect(), "");
  }

  // The ids of a table as "first..last count": a prefix of 1..n reads "1..n n".
  static std::string IdRange(const std::vector<std::string>& ids) {
    if (ids.empty()) return "empty";
    return ids.front() + ".." + ids.back() + " " + std::to_string(ids.size());
  }

  bool stopped_ = false;
};

// The time a cut call took.
template <typename Call>
double Seconds(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Rows are read from the server in batches, so a cut shows at the next batch: the copy then
// holds every row up to that batch's end. The progress reports come every 5000 rows and once
// at the end; a cut at the end report comes after the last row was read, and the export
// succeeds.
TEST_F(DroppedConnectionTest, ExportCutAtFirstMiddleAndLastReport) {
  const long long rows = 16000;
  CreateServerTable("CUT_OTHER", "create table cut_other(id integer primary key, v varchar(10))");
  Psql("insert into cut_other values(1,'kept')");
  CreateServerTable("CUT_T", "create table cut_t(id integer primary key, name varchar(20))");
  Psql("insert into cut_t select i, 'row ' || i from generate_series(1," + std::to_string(rows) +
       ") i");
  struct Case {
    long long atDone;
    bool fails;
  };
  const Case points[] = {{5000, true}, {10000, true}, {15000, true}, {rows, false}};
  for (Cut cut : {Cut::kTerminate, Cut::kStop}) {
    for (const Case& point : points) {
      if (Light() && point.atDone != 5000) continue;
      SCOPED_TRACE(CutName(cut) + " at row " + std::to_string(point.atDone));
      const std::string path = NewTransferFile("cut" + std::to_string(point.atDone) +
                                               (cut == Cut::kStop ? "s" : "t") + ".mdb");
      ASSERT_EQ(Export("cut_other"), "");
      const int backend = LibraryBackendPid();
      ProgressCut progress{point.atDone, [&] { CutNow(cut, backend); }};
      SetProgressHandler(CutOnProgress, &progress);
      std::string result;
      const double took = Seconds([&] { result = Export("cut_t"); });
      SetProgressHandler(nullptr, nullptr);
      EXPECT_TRUE(progress.fired);
      EXPECT_LT(took, 20.0);
      if (point.fails) {
        EXPECT_THAT(result, HasSubstr(Cp936("读取表CUT_T的下一行出错：")));
        EXPECT_THAT(result, HasSubstr("select ID,NAME from CUT_T"));
      } else {
        EXPECT_EQ(result, "");
      }
      ::CloseMdb();

      // What a failure in the row copy leaves: the schema captured, the copy holding the rows
      // read so far, the other table untouched; the file whole.
      EXPECT_EQ(IntegrityCheck(path), "ok");
      EXPECT_THAT(SqliteRows(path, "select * from cut_other"), testing::ElementsAre("1|kept"));
      EXPECT_THAT(SqliteRows(path,
                             "select colname from tableinfo where tablename='CUT_T' "
                             "order by colno"),
                  testing::ElementsAre("ID", "NAME"));
      EXPECT_THAT(SqliteRows(path, "select colname from tablepk where tablename='CUT_T'"),
                  testing::ElementsAre("ID"));
      const std::vector<std::string> ids =
          SqliteRows(path, "select id from cut_t order by cast(id as integer)");
      ASSERT_FALSE(ids.empty());
      const long long copied = static_cast<long long>(ids.size());
      EXPECT_EQ(IdRange(ids), "1.." + std::to_string(copied) + " " + std::to_string(copied));
      EXPECT_GE(copied, point.atDone);
      if (point.fails && point.atDone < 15000) {
        EXPECT_LT(copied, rows);
      } else {
        EXPECT_EQ(copied, rows);
      }
      EXPECT_THAT(
          SqliteRows(path, "select name from cut_t where id='" + std::to_string(copied) + "'"),
          testing::ElementsAre("row " + std::to_string(copied)));

      Reconnect();
      ASSERT_STREQ(::OpenMdb(path.c_str()), "");
      EXPECT_EQ(Export("cut_t"), "");
      ::CloseMdb();
      EXPECT_THAT(SqliteRows(path, "select count(*), count(distinct id) from cut_t"),
                  testing::ElementsAre(std::to_string(rows) + "|" + std::to_string(rows)));
    }
  }
}

// The import's progress reports come only every 5000 rows; to cut at exactly the first, the
// middle and the last row, the cut comes from the message box that a bad digit in a piece
// raises while that row is being built: the row being built and every later one are not
// written, the rows before it stay on the server, and the transfer file, which the import
// only reads, is unchanged.
TEST_F(DroppedConnectionTest, ImportCutAtFirstMiddleAndLastRow) {
  const int rows = 30;
  CreateServerTable("CUT_SRC",
                    "create table cut_src(id integer primary key, name varchar(20), photo bytea)");
  DropAtEnd("CUT_DST");
  Psql(
      "insert into cut_src select i, 'row ' || i, decode(lpad(to_hex(i), 2, '0'), 'hex') "
      "from generate_series(1," +
      std::to_string(rows) + ") i");
  const std::string source = NewTransferFile("source.mdb");
  ASSERT_EQ(Export("cut_src"), "");
  ::CloseMdb();
  for (Cut cut : {Cut::kTerminate, Cut::kStop}) {
    for (int row : {1, rows / 2, rows}) {
      SCOPED_TRACE(CutName(cut) + " at row " + std::to_string(row));
      Psql("drop table if exists cut_dst");
      const std::string path = Dir() + "/import" + std::to_string(row) + ".mdb";
      std::filesystem::copy_file(source, path, std::filesystem::copy_options::overwrite_existing);
      // Each row's value has the id of its row; row's piece gets a digit that is not one.
      SqliteExec(path, "update longinfo set piececontent='zz' where longid=" + std::to_string(row));
      const std::string before = FileDump(path);
      ASSERT_STREQ(::OpenMdb(path.c_str()), "");
      const int backend = LibraryBackendPid();
      bool fired = false;
      onBox_ = [&](const std::string&) {
        if (fired) return;
        fired = true;
        CutNow(cut, backend);
      };
      std::string result;
      const double took = Seconds([&] { result = Import("cut_src", "cut_dst", "cut_dst_pk"); });
      onBox_ = nullptr;
      EXPECT_TRUE(fired) << result;
      EXPECT_LT(took, 20.0);
      EXPECT_THAT(result, Not(IsEmpty()));
      ::CloseMdb();
      EXPECT_EQ(FileDump(path), before);

      Reconnect();
      const std::vector<std::string> kept = Psql("select id from cut_dst order by id");
      EXPECT_EQ(
          IdRange(kept),
          row == 1 ? "empty" : "1.." + std::to_string(row - 1) + " " + std::to_string(row - 1));
      // Run again after a user has cleared what the cut call left.
      Psql("delete from cut_dst");
      ASSERT_STREQ(::OpenMdb(path.c_str()), "");
      EXPECT_EQ(Import("cut_src", "cut_dst", "cut_dst_pk"), "");
      ::CloseMdb();
      EXPECT_THAT(Psql("select count(*), sum(length(photo)) from cut_dst"),
                  testing::ElementsAre(std::to_string(rows) + "|" + std::to_string(rows)));
    }
  }
}

// The import's progress reports come every 5000 rows, after the row is written, and once at
// the end: a cut at a report leaves exactly the rows written so far, and a cut at the end
// report leaves the import whole and successful.
TEST_F(DroppedConnectionTest, ImportCutAtItsProgressReports) {
  const long long rows = Light() ? 5001 : 10000;
  CreateServerTable("CUT_P", "create table cut_p(id integer primary key, name varchar(20))");
  DropAtEnd("CUT_PD");
  Psql("insert into cut_p select i, 'row ' || i from generate_series(1," + std::to_string(rows) +
       ") i");
  const std::string path = NewTransferFile("progress.mdb");
  ASSERT_EQ(Export("cut_p"), "");
  ::CloseMdb();
  const std::string before = FileDump(path);
  for (Cut cut : {Cut::kTerminate, Cut::kStop}) {
    for (long long point : {5000LL, rows}) {
      SCOPED_TRACE(CutName(cut) + " at row " + std::to_string(point));
      Psql("drop table if exists cut_pd");
      ASSERT_STREQ(::OpenMdb(path.c_str()), "");
      const int backend = LibraryBackendPid();
      ProgressCut progress{point, [&] { CutNow(cut, backend); }};
      SetProgressHandler(CutOnProgress, &progress);
      std::string result;
      const double took = Seconds([&] { result = Import("cut_p", "cut_pd", "cut_pd_pk"); });
      SetProgressHandler(nullptr, nullptr);
      ::CloseMdb();
      EXPECT_TRUE(progress.fired);
      EXPECT_LT(took, 60.0);
      EXPECT_EQ(FileDump(path), before);
      Reconnect();
      const std::vector<std::string> kept = Psql("select id from cut_pd order by id");
      EXPECT_EQ(IdRange(kept), "1.." + std::to_string(point) + " " + std::to_string(point));
      if (point < rows) {
        EXPECT_THAT(result, Not(IsEmpty()));
        Psql("delete from cut_pd");
        ASSERT_STREQ(::OpenMdb(path.c_str()), "");
        EXPECT_EQ(Import("cut_p", "cut_pd", "cut_pd_pk"), "");
        ::CloseMdb();
        EXPECT_EQ(Psql("select count(*) from cut_pd"),
                  std::vector<std::string>{std::to_string(rows)});
      } else {
        EXPECT_EQ(result, "");
      }
    }
  }
}

}  // namespace
}  // namespace travik::test
