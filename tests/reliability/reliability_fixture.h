// What the reliability tests share: the program's test server and one library connection to
// it, a temporary folder per test, message boxes recorded, readers of transfer files through
// SQLite itself (never through the library under test), a child process that runs one call of
// the library in a process of its own, and the server's statement log.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace travik::test {

// A text in the library's code page, from a UTF-8 literal.
std::string Cp936(const char* utf8);

// Opens path read-write through SQLite (so that a journal left by a killed writer is rolled
// back), runs PRAGMA integrity_check and returns its answer ("ok" for a sound file, else the
// engine's text).
std::string IntegrityCheck(const std::string& path);
// Every table, index, trigger and view of the file with its SQL, and every table's rows,
// sorted, as one text. Empty with a failure when the file cannot be read.
std::string FileDump(const std::string& path);
// Runs SQL (UTF-8, several statements allowed) on a file through SQLite, creating the file
// when needed; the test fails when it fails.
void SqliteExec(const std::string& path, const std::string& sql);
// The rows of a query on a file through SQLite: values joined by '|', null as "<null>".
std::vector<std::string> SqliteRows(const std::string& path, const std::string& sql);

// A child run of the library: the test program itself, started again with a filter that runs
// only the child job (see child_job.cpp), in a process of its own.
struct ChildJob {
  std::string job;  // "export"
  std::string file;
  std::string table;
  std::string condition;
  long long fileSizeLimit = -1;  // RLIMIT_FSIZE for the child, with SIGXFSZ ignored
};
struct ChildRun {
  pid_t pid = -1;
  int out = -1;  // the child's standard output
};
// Starts the child; it writes "ready" and a newline just before its call into the library,
// then the call's result as "result:" and the text, and "seconds:" and the call's duration.
ChildRun StartChild(const ChildJob& job);
// Reads the child's output until it says ready (false when it ended before that).
bool WaitReady(const ChildRun& run, std::string* seen);
// Reads the rest of the child's output and reaps it; the wait status comes back in *status.
std::string FinishChild(ChildRun& run, int* status);
// The value after "key:" on a line of a child's output (up to the line's end).
std::string ChildValue(const std::string& output, const std::string& key);

class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The library's connection to the test server, made again (after a cut).
  static std::string Connect();
  // The library's server process id, for the statement log.
  static int LibraryBackendPid();

  const std::string& Dir() const { return dir_; }
  // A new transfer file in the test's folder, opened by the library (create question: Yes).
  std::string NewTransferFile(const std::string& name);

  std::string Export(const std::string& table, const std::string& where = "");
  std::string Import(const std::string& source, const std::string& destination = "",
                     const std::string& keyName = "");

  // psql as the test user (UTF-8); output lines.
  std::vector<std::string> Psql(const std::string& sql);
  // Drops table on the server (cascade), creates it with psql and drops it at the end.
  void CreateServerTable(const std::string& table, const std::string& ddl);
  void DropAtEnd(const std::string& table);

  // The statements the server ran for the library's connection (pid) since Mark().
  void MarkServerLog();
  std::vector<std::string> LibraryStatementsSinceMark(int pid) const;

  // Message boxes since the test began; answers: Yes to a question unless answerNo_.
  std::vector<std::string> boxes_;
  bool answerNo_ = false;
  // Called for every message box after it is recorded (a test's cut, for instance).
  std::function<void(const std::string&)> onBox_;

  static bool Light();

 private:
  std::string dir_;
  std::vector<std::string> dropAtEnd_;
  long long logMark_ = 0;
};

}  // namespace travik::test
