// An export killed with SIGKILL at points chosen at random, and an export whose transfer file
// cannot grow (a file-size limit on the process). The call is one transaction on the file: the
// file afterwards passes SQLite's integrity check and holds either its state from before the
// call or its state after a whole call, never anything in between.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "reliability/reliability_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class KilledCallTest : public ReliabilityTest {
 protected:
  // A transfer file that already holds an earlier export of table (with the server's rows at
  // that time) and of a second table; closed again.
  std::string FileWithEarlierExport(const std::string& name, const std::string& table) {
    const std::string path = NewTransferFile(name);
    EXPECT_EQ(Export("kill_other"), "");
    EXPECT_EQ(Export(table), "");
    ::CloseMdb();
    return path;
  }

  void CreateTables(int earlierRows) {
    CreateServerTable("KILL_OTHER", "create table kill_other(id integer primary key, v text)");
    Psql("insert into kill_other values(1,'kept')");
    CreateServerTable("KILL_T",
                      "create table kill_t(id integer primary key, name varchar(40), "
                      "amount numeric(12,2), note text)");
    Psql("insert into kill_t select i, 'earlier ' || i, i / 4.0, null from generate_series(1," +
         std::to_string(earlierRows) + ") i");
  }
  // The server table as the call under test exports it.
  void GrowTable(int rows, int noteBytes) {
    Psql("delete from kill_t");
    Psql("insert into kill_t select i, 'row ' || i, i / 8.0, repeat(md5(i::text), " +
         std::to_string((noteBytes + 31) / 32) + ") from generate_series(1," +
         std::to_string(rows) + ") i");
  }
};

TEST_F(KilledCallTest, KillNineAtRandomPointsLeavesBeforeOrAfter) {
  const int rows = Light() ? 3000 : 20000;
  CreateTables(50);
  const std::string base = FileWithEarlierExport("base.mdb", "kill_t");
  GrowTable(rows, 64);
  const std::string before = FileDump(base);

  // One whole call gives the state after, and how long the call takes.
  const std::string whole = Dir() + "/whole.mdb";
  std::filesystem::copy_file(base, whole);
  ChildRun reference = StartChild({"export", whole, "kill_t", "", -1});
  std::string seen;
  ASSERT_TRUE(WaitReady(reference, &seen)) << seen;
  int status = 0;
  const std::string output = FinishChild(reference, &status);
  ASSERT_EQ(ChildValue(output, "result"), "") << output;
  const double seconds = std::atof(ChildValue(output, "seconds").c_str());
  ASSERT_GT(seconds, 0);
  const std::string after = FileDump(whole);
  ASSERT_NE(after, before);

  // The seed is printed, and TRAVIK_KILL_SEED repeats a run.
  const char* seedText = std::getenv("TRAVIK_KILL_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::atol(seedText)) : 20261222u;
  std::mt19937 random(seed);
  // Past the call's own time as well, so that kills land before, during and after the commit.
  std::uniform_real_distribution<double> delay(0.0, seconds * 1.5);
  int landedBefore = 0, landedAfter = 0;
  for (int trial = 0; trial < 20; ++trial) {
    const double wait = delay(random);
    SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial) +
                 ", kill after " + std::to_string(wait) + " s of " + std::to_string(seconds));
    const std::string path = Dir() + "/trial" + std::to_string(trial) + ".mdb";
    std::filesystem::copy_file(base, path);
    ChildRun run = StartChild({"export", path, "kill_t", "", -1});
    std::string ready;
    ASSERT_TRUE(WaitReady(run, &ready)) << ready;
    std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    kill(run.pid, SIGKILL);
    FinishChild(run, &status);
    ASSERT_EQ(IntegrityCheck(path), "ok");
    const std::string state = FileDump(path);
    EXPECT_THAT(state, AnyOf(before, after));
    landedBefore += state == before;
    landedAfter += state == after;
    std::filesystem::remove(path);
  }
  RecordProperty("killed_before", landedBefore);
  RecordProperty("killed_after", landedAfter);
  std::printf("kill -9: seed %u, %d trials left the state before the call, %d the state after\n",
              seed, landedBefore, landedAfter);
}

// The transfer file cannot grow past a limit: the export reports the engine's text, is not a
// success, and the file keeps its earlier contents.
TEST_F(KilledCallTest, FileThatCannotGrowKeepsItsEarlierContents) {
  CreateTables(50);
  const std::string base = FileWithEarlierExport("base.mdb", "kill_t");
  const auto baseSize = static_cast<long long>(std::filesystem::file_size(base));
  struct Case {
    const char* what;
    int rows;
    int noteBytes;
  };
  // The first fits the engine's page cache and fails at the commit; the second fails while the
  // rows are being written, when the cache spills into the file.
  const Case cases[] = {{"fails at the commit", 400, 1000},
                        {"fails while writing rows", Light() ? 3000 : 8000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GrowTable(c.rows, c.noteBytes);
    const std::string path = Dir() + "/full.mdb";
    std::filesystem::copy_file(base, path, std::filesystem::copy_options::overwrite_existing);
    const std::string before = FileDump(path);
    ChildRun run = StartChild({"export", path, "kill_t", "", baseSize + 64 * 1024});
    std::string seen;
    ASSERT_TRUE(WaitReady(run, &seen)) << seen;
    int status = 0;
    const std::string output = FinishChild(run, &status);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    const std::string result = ChildValue(output, "result");
    EXPECT_THAT(result, Not(IsEmpty())) << output;
    // The engine's text with the system's reason for the refused write.
    EXPECT_THAT(result, HasSubstr("(File too large)")) << result;
    EXPECT_EQ(IntegrityCheck(path), "ok");
    EXPECT_EQ(FileDump(path), before);
  }
}

// The transfer file on a filesystem that fills up (a small tmpfs; the case is left out where
// the test may not mount one). The engine's text says the disk is full; the file keeps its
// earlier contents.
TEST_F(KilledCallTest, FullFilesystemKeepsEarlierContents) {
  CreateTables(50);
  const std::string base = FileWithEarlierExport("base.mdb", "kill_t");
  const auto baseSize = static_cast<long long>(std::filesystem::file_size(base));
  const std::string mount = Dir() + "/tiny";
  std::filesystem::create_directory(mount);
  const std::string command = "mount -t tmpfs -o size=" + std::to_string(baseSize + 96 * 1024) +
                              " tmpfs " + mount + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no tmpfs can be mounted here";
  // Unmounted on every way out, before the test's folder is removed.
  struct Unmount {
    std::string dir;
    ~Unmount() { std::system(("umount " + dir).c_str()); }
  } unmount{mount};
  GrowTable(Light() ? 3000 : 8000, 2000);
  const std::string path = mount + "/full.mdb";
  std::filesystem::copy_file(base, path);
  const std::string before = FileDump(path);
  ASSERT_STREQ(::OpenMdb(path.c_str()), "");
  const std::string result = Export("kill_t");
  ::CloseMdb();
  EXPECT_THAT(result, HasSubstr("database or disk is full"));
  EXPECT_EQ(IntegrityCheck(path), "ok");
  EXPECT_EQ(FileDump(path), before);
}

}  // namespace
}  // namespace travik::test
