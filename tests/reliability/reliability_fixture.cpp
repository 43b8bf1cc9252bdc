/*
 * Reads transfer files directly through SQLite, runs a library call in a forked copy of the test
 * program, and sets up and clears away each test's folder, message boxes and server tables. A
 * child run goes through StartChild, WaitReady, FinishChild and ChildValue in that order: the job
 * travels in environment variables and the answer comes back over a pipe. Boxes raised by the
 * library reach the running test through the global g_boxContext, which SetUp points at the
 * fixture's members. The log reader starts at the offset left by MarkServerLog, so the mark has to
 * come before the calls under study.
 */
#include "reliability/reliability_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/globals.h"
#include "frame/oracle_connection.h"
#include "platform/host/codepage.h"
#include "platform/host/message_box.h"
#include "platform/host/progress.h"
#include "support/pg_server.h"
#include "support/test_mode.h"
#include "travik.h"

namespace travik::test {
namespace {

// Holds pointers into the running fixture, not copies, so a test that changes answerNo_ or onBox_
// halfway affects the very next box.
struct BoxContext {
  std::vector<std::string>* boxes;
  bool* answerNo;
  std::function<void(const std::string&)>* onBox;
};

int RecordBox(void* context, const char* text, unsigned type) {
  auto* c = static_cast<BoxContext*>(context);
  c->boxes->push_back(text);
  // Calling an empty std::function throws, and most tests need not set one.
  if (*c->onBox) (*c->onBox)(text);
  if (type == MB_YESNO) return *c->answerNo ? IDNO : IDYES;
  return IDOK;
}

BoxContext g_boxContext;

// A final newline adds no empty entry: "a\nb\n" gives two lines, and an empty text gives none.
// Blank lines in between are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// As a host does before it unloads the library.
class DisconnectAtEnd : public ::testing::Environment {
 public:
  void TearDown() override { travik::DisConnectOracle(); }
};
// The variable exists for its initializer, which registers the environment before main runs.
// GoogleTest owns the object from then on, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kDisconnectAtEnd =
    ::testing::AddGlobalTestEnvironment(new DisconnectAtEnd);

// Nulls and blobs get forms of their own, so a null differs from an empty text and the bytes 00 0a
// ff read as x'000aff'. An empty blob skips the loop and gives x''.
std::string ColumnText(sqlite3_stmt* stmt, int i) {
  if (sqlite3_column_type(stmt, i) == SQLITE_NULL) return "<null>";
  if (sqlite3_column_type(stmt, i) == SQLITE_BLOB) {
    std::string hex = "x'";
    const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, i));
    char two[3];
    for (int k = 0; k < sqlite3_column_bytes(stmt, i); ++k) {
      std::snprintf(two, sizeof two, "%02x", p[k]);
      hex += two;
    }
    return hex + "'";
  }
  // The text is fetched before its length, because the fetch may convert the value and so change
  // the byte count.
  const unsigned char* text = sqlite3_column_text(stmt, i);
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, i));
}

// Rows of sql on an open connection; false with *error on failure.
bool Query(sqlite3* db, const std::string& sql, std::vector<std::string>* rows,
           std::string* error) {
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves stmt null, so this exit has nothing to finalize. Only the first
  // statement in sql is compiled, as the tail pointer is not asked for.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    *error = sql + ": " + sqlite3_errmsg(db);
    return false;
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
      row += (i ? "|" : "") + ColumnText(stmt, i);
    rows->push_back(row);
  }
  sqlite3_finalize(stmt);
  // Any end other than SQLITE_DONE is an error, not the end of the rows. Rows read before it stay
  // in *rows.
  if (rc != SQLITE_DONE) {
    *error = sql + ": " + sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// Inner quotes are doubled, so a"b becomes "a""b" and stays one identifier.
std::string QuoteName(const std::string& name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

}  // namespace

std::string Cp936(const char* utf8) {
  return Utf8ToCp936(utf8);
}

std::string IntegrityCheck(const std::string& path) {
  sqlite3* db = nullptr;
  std::string answer;
  // Without SQLITE_OPEN_CREATE a missing file is an error; otherwise a new, empty database would
  // be made and pass the check.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    answer = std::string("cannot open: ") + sqlite3_errmsg(db);
  } else {
    std::vector<std::string> rows;
    std::string error;
    if (!Query(db, "PRAGMA integrity_check", &rows, &error))
      answer = error;
    else
      for (const std::string& row : rows) answer += (answer.empty() ? "" : "\n") + row;
  }
  sqlite3_close(db);
  return answer;
}

std::string FileDump(const std::string& path) {
  sqlite3* db = nullptr;
  std::string dump;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
    sqlite3_close(db);
    return dump;
  }
  std::vector<std::string> schema;
  std::string error;
  if (!Query(db, "select type, name, tbl_name, coalesce(sql,'') from sqlite_schema order by 2",
             &schema, &error)) {
    ADD_FAILURE() << error;
  }
  for (const std::string& entry : schema) dump += entry + "\n";
  std::vector<std::string> tables;
  Query(db, "select name from sqlite_schema where type='table' order by name", &tables, &error);
  for (const std::string& table : tables) {
    std::vector<std::string> rows;
    if (!Query(db, "select * from " + QuoteName(table), &rows, &error)) ADD_FAILURE() << error;
    // A select without an order by promises no row order, so sorting is what lets two dumps be
    // compared as plain strings.
    std::sort(rows.begin(), rows.end());
    dump += "== " + table + " (" + std::to_string(rows.size()) + " rows)\n";
    for (const std::string& row : rows) dump += row + "\n";
  }
  sqlite3_close(db);
  return dump;
}

void SqliteExec(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    ADD_FAILURE() << path << ": " << sqlite3_errmsg(db);
  } else {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK)
      ADD_FAILURE() << sql << ": " << (message ? message : "");
    sqlite3_free(message);
  }
  sqlite3_close(db);
}

std::vector<std::string> SqliteRows(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  std::string error;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
      !Query(db, sql, &rows, &error)) {
    // An empty error means that the open failed before Query ran, so the text comes from the
    // handle, which must still be open here.
    ADD_FAILURE() << path << ": " << (error.empty() ? sqlite3_errmsg(db) : error);
  }
  sqlite3_close(db);
  return rows;
}

ChildRun StartChild(const ChildJob& job) {
  ChildRun run;
  int fds[2];
  if (pipe(fds) != 0) return run;
  const std::string connection = PgServer::Instance().ConnectionString();
  const pid_t pid = fork();
  if (pid == 0) {
    // The setting survives the exec below, so the child does not outlive a test program that is
    // itself killed.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    // The read end has to be closed first: if pipe returned 3 and 4, closing descriptor 3 after
    // this dup2 would close the child's only way to answer. If the write end is already 3, it must
    // stay open.
    dup2(fds[1], 3);
    if (fds[1] != 3) close(fds[1]);
    const int null = open("/dev/null", O_WRONLY);
    // GoogleTest's own printing goes to /dev/null, so it cannot mix with the job's lines on
    // descriptor 3.
    dup2(null, STDOUT_FILENO);
    setenv("TRAVIK_REL_JOB", job.job.c_str(), 1);
    setenv("TRAVIK_REL_FILE", job.file.c_str(), 1);
    setenv("TRAVIK_REL_TABLE", job.table.c_str(), 1);
    setenv("TRAVIK_REL_CONDITION", job.condition.c_str(), 1);
    setenv("TRAVIK_REL_CONNECTION", connection.c_str(), 1);
    if (job.fileSizeLimit >= 0) {
      // The write that passes the limit fails with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      // Both the limit and an ignored signal carry over the exec, whereas a signal handler would
      // be reset.
      rlimit limit{static_cast<rlim_t>(job.fileSizeLimit), static_cast<rlim_t>(job.fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execl("/proc/self/exe", "reliability_tests", "--gtest_filter=ReliabilityChild.DISABLED_Job",
          "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and the stdio buffers inherited
    // from the parent.
    _exit(127);
  }
  // While the parent holds a write end, read never reports the end of the output, and the readers
  // below would hang after the child's death.
  close(fds[1]);
  run.pid = pid;
  run.out = fds[0];
  return run;
}

// Reads one byte at a time so that nothing after the ready line is taken from the pipe; the rest
// is left for FinishChild.
bool WaitReady(const ChildRun& run, std::string* seen) {
  char c;
  while (read(run.out, &c, 1) == 1) {
    *seen += c;
    if (seen->size() >= 6 && seen->compare(seen->size() - 6, 6, "ready\n") == 0) return true;
  }
  return false;
}

std::string FinishChild(ChildRun& run, int* status) {
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(run.out, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(run.out);
  run.out = -1;
  // The wait comes after the output has ended; waiting first could block for good on a child stuck
  // writing to a full pipe.
  waitpid(run.pid, status, 0);
  run.pid = -1;
  return out;
}

// The first matching line wins: "seconds:0.25" gives "0.25" for the key seconds. A missing key and
// an empty value both give an empty string.
std::string ChildValue(const std::string& output, const std::string& key) {
  const std::string marker = key + ":";
  for (const std::string& line : Lines(output))
    if (line.rfind(marker, 0) == 0) return line.substr(marker.size());
  return std::string();
}

bool ReliabilityTest::Light() {
  return LightRun();
}

std::string ReliabilityTest::Connect() {
  PgServer& server = PgServer::Instance();
  return ::ConnectOracle(PgServer::kUser, PgServer::kPassword, server.ConnectionString().c_str());
}

// Asks over the library's own connection, so the answer changes with each reconnect and must be
// fetched again after Connect. Gives -1 when the query fails.
int ReliabilityTest::LibraryBackendPid() {
  ODynaset pid;
  int value = -1;
  if (pid.Open(g_oraDb, "select pg_backend_pid()") == OSUCCESS && !pid.IsEOF())
    pid.GetFieldValue(0, &value);
  return value;
}

void ReliabilityTest::SetUp() {
  // The connection is shared between tests and made again only when an earlier one left it closed.
  if (!g_oraDb.IsOpen()) {
    ASSERT_EQ(Connect(), "");
  }
  char pattern[] = "/tmp/travik-reliability-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  g_boxContext = {&boxes_, &answerNo_, &onBox_};
  SetMessageBoxHandler(RecordBox, &g_boxContext);
}

void ReliabilityTest::TearDown() {
  // The handlers go first, since the box context points into this fixture, which is about to be
  // destroyed.
  SetMessageBoxHandler(nullptr, nullptr);
  SetProgressHandler(nullptr, nullptr);
  ::CloseMdb();
  if (!g_oraDb.IsOpen()) Connect();
  for (auto it = dropAtEnd_.rbegin(); it != dropAtEnd_.rend(); ++it)
    PgServer::Instance().Psql("drop table if exists " + *it + " cascade");
  std::filesystem::remove_all(dir_);
}

std::string ReliabilityTest::NewTransferFile(const std::string& name) {
  const std::string path = dir_ + "/" + name;
  EXPECT_STREQ(::OpenMdb(path.c_str()), "") << path;
  // This drops every box recorded so far, so a test that needs earlier ones must look at them
  // before it opens another file.
  boxes_.clear();  // the create question
  return path;
}

std::string ReliabilityTest::Export(const std::string& table, const std::string& where) {
  return ::ExportTable(table.c_str(), where.c_str());
}

std::string ReliabilityTest::Import(const std::string& source, const std::string& destination,
                                    const std::string& keyName) {
  return ::ImportTable(source.c_str(), destination.c_str(), keyName.c_str(), 0);
}

std::vector<std::string> ReliabilityTest::Psql(const std::string& sql) {
  return Lines(PgServer::Instance().Psql(sql));
}

void ReliabilityTest::CreateServerTable(const std::string& table, const std::string& ddl) {
  PgServer::Instance().Psql("drop table if exists " + table + " cascade");
  // Noted before the create statement runs, so the table is dropped at the end even if a later
  // step fails.
  DropAtEnd(table);
  PgServer::Instance().Psql(ddl);
}

void ReliabilityTest::DropAtEnd(const std::string& table) {
  if (std::find(dropAtEnd_.begin(), dropAtEnd_.end(), table) == dropAtEnd_.end())
    dropAtEnd_.push_back(table);
}

void ReliabilityTest::MarkServerLog() {
  std::error_code ignored;
  logMark_ =
      static_cast<long long>(std::filesystem::file_size(PgServer::Instance().LogPath(), ignored));
}

std::vector<std::string> ReliabilityTest::LibraryStatementsSinceMark(int pid) const {
  std::ifstream log(PgServer::Instance().LogPath());
  log.seekg(logMark_);
  std::vector<std::string> statements;
  // The brackets keep process 12 from matching an entry of process 123.
  const std::string tag = "[" + std::to_string(pid) + "]";
  std::string line;
  bool inStatement = false;
  while (std::getline(log, line)) {
    // A statement's continuation lines (a CREATE TABLE with line breaks) carry no prefix.
    const bool prefixed = line.size() > 4 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                          line.find(" [") != std::string::npos;
    if (!prefixed) {
      // Continuation lines are kept only while the last prefixed line was a statement of this
      // process; those of other processes are passed over.
      if (inStatement && !statements.empty()) statements.back() += "\n" + line;
      continue;
    }
    inStatement = false;
    if (line.find(tag) == std::string::npos) continue;
    // "statement: SQL", or "execute NAME: SQL" for a prepared statement.
    for (const std::string marker : {"LOG:  statement: ", "LOG:  execute "}) {
      const size_t at = line.find(marker);
      if (at == std::string::npos) continue;
      std::string text = line.substr(at + marker.size());
      // For a prepared statement the name is cut off at the first colon and space: "s1: select 1"
      // becomes "select 1".
      if (marker.find("execute") != std::string::npos) {
        const size_t name = text.find(": ");
        if (name != std::string::npos) text = text.substr(name + 2);
      }
      statements.push_back(text);
      inStatement = true;
    }
  }
  return statements;
}

}  // namespace travik::test
