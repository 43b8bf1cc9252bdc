// The child side of StartChild: one process that connects, opens the transfer file, makes one
// call into the library and reports on descriptor 3. It runs only when the parent asks for it
// (the test is disabled in the suite and started with --gtest_also_run_disabled_tests).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

void Report(const std::string& line) {
  const std::string text = line + "\n";
  ssize_t ignored = write(3, text.data(), text.size());
  (void)ignored;
}

int AnswerNo(void*, const char*, unsigned type) {
  return type == TRAVIK_MB_YESNO ? TRAVIK_IDNO : TRAVIK_IDOK;
}

TEST(ReliabilityChild, DISABLED_Job) {
  const std::string job = Env("TRAVIK_REL_JOB");
  if (job.empty()) GTEST_SKIP() << "started only by the reliability tests";
  TravikSetMessageBoxHandler(AnswerNo, nullptr);
  const std::string connected =
      ::ConnectOracle(PgServer::kUser, PgServer::kPassword, Env("TRAVIK_REL_CONNECTION").c_str());
  const std::string opened = ::OpenMdb(Env("TRAVIK_REL_FILE").c_str());
  if (!connected.empty() || !opened.empty()) {
    Report("setup:" + connected + opened);
    return;
  }
  Report("ready");
  const auto start = std::chrono::steady_clock::now();
  std::string result;
  if (job == "export")
    result = ::ExportTable(Env("TRAVIK_REL_TABLE").c_str(), Env("TRAVIK_REL_CONDITION").c_str());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  Report("result:" + result);
  Report("seconds:" + std::to_string(took.count()));
  ::CloseMdb();
  ::DisConnectOracle();
}

}  // namespace
}  // namespace travik::test
