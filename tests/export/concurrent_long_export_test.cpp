// Exports of tables with long columns under one server user, at the same time: the transient
// server table has one name for both, so each value's trip through it is claimed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "export/export_fixture.h"
#include "frame/globals.h"
#include "platform/dao/dao.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using Rows = std::vector<std::string>;

class ConcurrentLongExport : public ExportTest {
 protected:
  std::string Trimmed(const std::string& sql) {
    std::string text = Psql(sql);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string AdvisoryLocks() {
    return Trimmed("select count(*) from pg_locks where locktype = 'advisory'");
  }

  // Each table's values, as hexadecimal text by id, from the server.
  std::map<std::string, std::string> ServerValues(const std::string& table) {
    std::map<std::string, std::string> values;
    std::istringstream lines(Psql("select id, encode(data, 'hex') from " + table));
    for (std::string line; std::getline(lines, line);) {
      const size_t bar = line.find('|');
      values[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return values;
  }

  // The values that the open transfer file holds for table: the row's pieces joined.
  std::map<std::string, std::string> FileValues(const std::string& table) {
    std::map<std::string, std::string> values;
    for (const std::string& row : FileRows("select ID, DATA from " + table)) {
      const size_t bar = row.find('|');
      std::string joined;
      for (const std::string& piece : FileRows("select piececontent from longinfo where longid=" +
                                               row.substr(bar + 1) + " order by pieceorder"))
        joined += piece;
      values[row.substr(0, bar)] = joined;
    }
    return values;
  }
};

// A child process: its own connection and transfer file, one export, its result as exit code.
pid_t ExportInChild(const std::string& table, const std::string& path) {
  const std::string connection = PgServer::Instance().ConnectionString();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int code = 1;
  if (std::string(::ConnectOracle(PgServer::kUser, PgServer::kPassword, connection.c_str())) ==
          "" &&
      std::string(::OpenMdb(path.c_str())) == "") {
    const std::string result = ::ExportTable(table.c_str(), "");
    if (!result.empty()) std::fprintf(stderr, "%s: %s\n", table.c_str(), result.c_str());
    code = result.empty() ? 0 : 2;
    ::CloseMdb();
  }
  ::DisConnectOracle();
  _exit(code);
}

TEST_F(ConcurrentLongExport, TwoProcessesEachGetTheirOwnTablesValues) {
  const int rows = Light() ? 40 : 150;
  for (const char* table : {"cla", "clb"}) {
    CreateServerTable(
        table, std::string("create table ") + table + "(ID NUMBER(5) primary key, DATA LONG RAW)");
    // 4 KiB values, different in every row and in each table.
    Psql(std::string("insert into ") + table + " select i, decode(repeat(md5('" + table +
         "' || i), 128), 'hex') from generate_series(1, " + std::to_string(rows) + ") i");
  }
  // The children connect on their own; this process's connection is not shared with them.
  ::DisConnectOracle();
  char pattern[] = "/tmp/travik-concurrent-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  // A transfer file per child, created beforehand (OpenMdb asks before it creates one).
  const std::string files[] = {dir + "/a.mdb", dir + "/b.mdb"};
  for (const std::string& file : files) {
    ASSERT_STREQ(::OpenMdb(file.c_str()), "");
    ::CloseMdb();
  }
  const pid_t a = ExportInChild("cla", files[0]);
  const pid_t b = ExportInChild("clb", files[1]);
  for (pid_t child : {a, b}) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ASSERT_STREQ(::ConnectOracle(PgServer::kUser, PgServer::kPassword,
                               PgServer::Instance().ConnectionString().c_str()),
               "");
  const char* tables[] = {"CLA", "CLB"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(tables[i]);
    ::CloseMdb();
    ASSERT_STREQ(::OpenMdb(files[i].c_str()), "");
    const auto expected = ServerValues(tables[i]);
    ASSERT_EQ(expected.size(), static_cast<size_t>(rows));
    EXPECT_EQ(FileValues(tables[i]), expected);
  }
  ::CloseMdb();
  std::filesystem::remove_all(dir);
  NewTransferFile();
  // Both done: the transient table is gone and no claim is left.
  EXPECT_EQ(Trimmed("select count(*) from pg_tables where tablename = 'longinfo'"), "0");
  EXPECT_EQ(AdvisoryLocks(), "0");
}

TEST_F(ConcurrentLongExport, AFailedValueReleasesTheClaim) {
  CreateServerTable("clf", "create table clf(ID NUMBER(5) primary key, DATA LONG RAW)");
  Psql("insert into clf values (1, '\\x0102'), (2, '\\x03')");
  // The pieces cannot be copied: the export stops inside the value's trip.
  g_mdb.DeleteTableDef("longinfo");
  EXPECT_NE(Export("clf"), "");
  EXPECT_EQ(AdvisoryLocks(), "0");
  // Another connection gets the claim at once.
  EXPECT_EQ(Trimmed("select pg_try_advisory_lock(1414681419, hashtext(current_schema() || "
                    "'.LONGINFO'))"),
            "t");
}

}  // namespace
}  // namespace travik::test
