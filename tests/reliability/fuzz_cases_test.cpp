// The fuzzer's findings and seeds, replayed in the suite: every file of
// tests/reliability/fuzz_cases/ (inputs that once crashed the fuzzer) and every seed of
// tests/fuzz/seeds/ goes through the fuzzer's own read path against a database of its own.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frame/globals.h"
#include "fuzz/transfer_file_input.h"
#include "reliability/reliability_fixture.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

const std::string kSource = TRAVIK_SOURCE_DIR;

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FuzzCasesTest : public ReliabilityTest {
 protected:
  static void SetUpTestSuite() { PgServer::Instance().CreateDatabase("travik_fuzz_replay"); }
  void SetUp() override {
    ReliabilityTest::SetUp();
    PgServer& server = PgServer::Instance();
    ASSERT_EQ(std::string(::ConnectOracle(PgServer::kUser, PgServer::kPassword,
                                          server.ConnectionString("travik_fuzz_replay").c_str())),
              "");
  }
  void TearDown() override {
    // The replay's own database is clean again, and the library back on the suite's.
    EXPECT_EQ(PgServer::Instance().Psql("select count(*) from information_schema.tables where "
                                        "table_schema='public'",
                                        "travik_fuzz_replay"),
              "0");
    ASSERT_EQ(Connect(), "");
    ReliabilityTest::TearDown();
  }

  fuzz::InputOutcome Replay(const std::string& bytes) {
    return fuzz::RunTransferFileInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                      Dir() + "/input.mdb");
  }
};

TEST_F(FuzzCasesTest, CrashesFoundByTheFuzzer) {
  int replayed = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(kSource + "/tests/reliability/fuzz_cases")) {
    SCOPED_TRACE(entry.path().filename().string());
    const fuzz::InputOutcome outcome = Replay(Slurp(entry.path()));
    ++replayed;
    // A width of 1e300 in tableinfo: the import refuses the table with the server's text.
    if (entry.path().filename() == "width_1e300_float_to_int.mdb") {
      EXPECT_EQ(outcome.opened, "");
      EXPECT_EQ(outcome.list, "L;");
      ASSERT_EQ(outcome.imports.size(), 1u);
      EXPECT_THAT(outcome.imports[0], testing::StartsWith(Cp936("不能创建表L,错误")));
    }
  }
  EXPECT_GT(replayed, 0);
}

// The seeds are valid transfer files: each imports whole.
TEST_F(FuzzCasesTest, SeedsImport) {
  const std::string schema = Slurp(kSource + "/tests/fuzz/seeds/00_schema.sql");
  struct Case {
    const char* seed;
    const char* list;
  };
  const Case cases[] = {{"empty", ""}, {"exported_table", "T;"}, {"two_tables", "A;B;"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const std::string file = Dir() + "/" + c.seed + ".mdb";
    SqliteExec(file, schema + Slurp(kSource + "/tests/fuzz/seeds/" + c.seed + ".sql"));
    const fuzz::InputOutcome outcome = Replay(Slurp(file));
    EXPECT_EQ(outcome.opened, "");
    EXPECT_EQ(outcome.list, c.list);
    for (const std::string& result : outcome.imports) EXPECT_EQ(result, "");
  }
}

}  // namespace
}  // namespace travik::test
