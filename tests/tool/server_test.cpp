// The tool against a real server: export, import, import-all and list from the command line,
// with the password from the environment or a file, progress at a terminal, and tables given
// several at a time.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "support/pg_server.h"
#include "tool/tool_process.h"

namespace travik::test {
namespace {

// Imports go to a second database, so they can create tables under the same names as the sources
// in travik_test.
constexpr const char* kImportDb = "tool_import";

// The source tables are made once for the suite and only read by the tests. Each test gets its own
// fixture object, and so its own temporary folder and transfer file, while both databases are
// shared.
class ToolServerTest : public ::testing::Test {
 protected:
  // The rows cover what a transfer could lose: Chinese text, a quote, a null date, a time of day,
  // a fraction and a two-column key. The oracle schema's DATE type comes from the catalogue that
  // CreateDatabase installs.
  static void SetUpTestSuite() {
    PgServer& server = PgServer::Instance();
    server.CreateDatabase(kImportDb);
    server.Psql(
        "create table tool_city (id numeric(6,0) primary key, name varchar(30), "
        "area numeric(10,2), founded oracle.\"DATE\");"
        "insert into tool_city values (1, '北京', 16410.54, '1949-10-01 15:00:00'),"
        " (2, '上海', 6340.5, null), (3, 'O''Hare', 0.25, '2001-02-03 04:05:06');"
        "create table tool_small (k numeric(4,0), part varchar(4), note varchar(10),"
        " primary key (k, part));"
        "insert into tool_small values (1, 'a', '甲'), (1, 'b', '乙');");
  }

  // The import database itself stays until the cluster is removed.
  static void TearDownTestSuite() {
    PgServer::Instance().Psql("drop table tool_city; drop table tool_small;");
  }

  // A call with the server, the test user and the password in the environment; whatever the
  // call, the password never shows in what the tool prints.
  ToolRun Run(std::vector<std::string> args, const std::string& database = "travik_test",
              bool stderrTerminal = false) {
    // The options follow the caller's words, so a test gives just the command and its operands.
    // Tests that need another password source, or no --file, build a ToolCall themselves.
    args.insert(args.end(), {"--server", PgServer::Instance().ConnectionString(database), "--user",
                             PgServer::kUser, "--file", file_});
    ToolCall call;
    call.args = args;
    call.env["TRAVIK_PASSWORD"] = PgServer::kPassword;
    call.stderrTerminal = stderrTerminal;
    ToolRun run = RunTool(call);
    EXPECT_EQ(run.out.find(PgServer::kPassword), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(PgServer::kPassword), std::string::npos) << run.err;
    return run;
  }
  ToolRun List() { return Run({"list"}); }
  std::string ImportDb(const std::string& sql) { return PgServer::Instance().Psql(sql, kImportDb); }
  // A test may have created any of these tables, or have stopped early, hence "if exists". Tables
  // left here would be in the way of the next test's imports.
  void TearDown() override {
    ImportDb(
        "drop table if exists tool_city; drop table if exists tool_small;"
        "drop table if exists tool_copy; drop table if exists tool_many;");
  }

  // dir_ must be declared before file_: members are initialised in that order, and file_ takes its
  // path from dir_.
  TempDir dir_;
  std::string file_ = dir_.Path("transfer.db") + "";
  // Called before a test's first export or import. ASSERT_EQ leaves only this helper when it
  // fails; the calling test continues.
  void CreateFile() { ASSERT_EQ(Run({"list", "--create"}).status, 0); }
};

TEST_F(ToolServerTest, ExportsListsAndImportsWithChineseText) {
  CreateFile();
  ToolRun exported = Run({"export", "tool_city", "tool_small"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.err, "");
  // The summary: one line per table with its rows.
  EXPECT_TRUE(std::regex_search(exported.out, std::regex("\ntool_city +3 "))) << exported.out;
  // The newline ties the name to the start of a line, and the spaces around the count keep 12 or
  // 20 from passing as 2.
  EXPECT_TRUE(std::regex_search(exported.out, std::regex("\ntool_small +2 "))) << exported.out;

  ToolRun listed = List();
  EXPECT_EQ(listed.status, 0) << listed.err;
  // The tables were named in lower case, but the file lists them in upper case.
  EXPECT_EQ(listed.out, "TOOL_CITY\nTOOL_SMALL\n");

  ToolRun imported =
      Run({"import", "tool_city", "--into", "tool_copy", "--key-name", "pk_copy"}, kImportDb);
  ASSERT_EQ(imported.status, 0) << imported.err;
  // 6340.5 comes back as 6340.50 because the column keeps its two decimals, and the null date is
  // the empty field after the last bar.
  EXPECT_EQ(ImportDb("select id, name, area, founded from tool_copy order by id"),
            "1|北京|16410.54|1949-10-01 15:00:00\n2|上海|6340.50|\n3|O'Hare|0.25|2001-02-03 "
            "04:05:06");
  // The result is the whole list of the table's constraints, so this also shows that the key is
  // the only one.
  EXPECT_EQ(ImportDb("select conname from pg_constraint where conrelid = 'tool_copy'::regclass"),
            "pk_copy");

  // The first import went to tool_copy, so both original names are still free in this database.
  ToolRun all = Run({"import-all"}, kImportDb);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(ImportDb("select count(*) from tool_city"), "3");
  EXPECT_EQ(ImportDb("select k, part, note from tool_small order by part"), "1|a|甲\n1|b|乙");
}

// The library's own messages reach standard error in UTF-8, after what the tool was doing.
TEST_F(ToolServerTest, LibraryFailuresExitOneWithTheirMessage) {
  CreateFile();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The messages give table names in upper case, while the prefix repeats the user's spelling. The
  // two import cases rely on the file being empty, which holds because both exports before them
  // fail: NOPE doesn't exist, and the ids 1 to 3 never match id < 0.
  const std::vector<Case> cases = {
      {{"export", "nope"}, "travik: export nope: 服务器上没有表NOPE!\n"},
      {{"export", "tool_city", "--where", "id < 0"},
       "travik: export tool_city: 表TOOL_CITY中符合条件id < 0的记录个数为零!\n"},
      {{"import", "tool_city"}, "travik: import tool_city: 没有要导入的表的信息!\n"},
      {{"import-all"}, "travik: import-all: 没有要导入的表\n"},
  };
  for (const Case& c : cases) {
    ToolRun run = Run(c.args);
    EXPECT_EQ(run.status, 1) << c.args[0];
    EXPECT_EQ(run.err, c.err);
  }
  // A failed export must not leave its table listed in the file.
  EXPECT_EQ(List().out, "");
}

TEST_F(ToolServerTest, PasswordComesFromTheEnvironmentOrAFile) {
  CreateFile();
  const std::string connection = PgServer::Instance().ConnectionString();
  // These calls bypass Run, which would put the right password into the environment each time.
  const std::vector<std::string> args = {"export", "tool_small",    "--server", connection,
                                         "--user", PgServer::kUser, "--file",   file_};
  const std::string wrong = "not-the-password";

  // The file ends with a newline, as a text editor leaves it; the login succeeds only if that
  // newline isn't taken as part of the password.
  ToolCall fromFile;
  fromFile.args = args;
  fromFile.args.insert(
      fromFile.args.end(),
      {"--password-file", dir_.Write("pw", std::string(PgServer::kPassword) + "\n")});
  ToolRun filed = RunTool(fromFile);
  EXPECT_EQ(filed.status, 0) << filed.err;

  // The file goes before the environment.
  fromFile.env["TRAVIK_PASSWORD"] = wrong;
  // The environment now holds a wrong password, so success proves that the file was used.
  EXPECT_EQ(RunTool(fromFile).status, 0);

  ToolCall badEnv;
  badEnv.args = args;
  badEnv.env["TRAVIK_PASSWORD"] = wrong;
  ToolRun refused = RunTool(badEnv);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "travik: connect: Error connect oracle\n");
  EXPECT_EQ(refused.out.find(wrong), std::string::npos);

  // Not at a terminal and no password anywhere: the connection is tried without one.
  ToolRun none = RunTool(args);
  // This depends on RunTool dropping PGPASSWORD, which PgServer sets in the test program: libpq
  // would use it and the login could succeed.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "travik: connect: Error connect oracle\n");
}

// At a terminal, with no password elsewhere, the tool asks for it without echo.
TEST_F(ToolServerTest, PasswordPromptDoesNotEcho) {
  CreateFile();
  ToolCall call;
  call.args = {"export", "tool_small",    "--server", PgServer::Instance().ConnectionString(),
               "--user", PgServer::kUser, "--file",   file_};
  // Standard input and standard error share one pseudo-terminal here, and RunTool types the reply
  // once the prompt has appeared.
  call.terminal = true;
  call.replies = {{"Password: ", std::string(PgServer::kPassword) + "\n"}};
  ToolRun run = RunTool(call);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Password: "), std::string::npos) << run.err;
  // Echoed input would come back through the same pseudo-terminal as standard error, so err is
  // where an echo would show.
  EXPECT_EQ(run.err.find(PgServer::kPassword), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find(PgServer::kPassword), std::string::npos) << run.out;
}

TEST_F(ToolServerTest, TablesAreTakenInOrderOnceEachUntilTheFirstFailure) {
  CreateFile();
  // Names are compared without regard to case. The repeat is only a warning, so the status stays
  // 0.
  ToolRun twice = Run({"export", "tool_small", "TOOL_SMALL"});
  EXPECT_EQ(twice.status, 0);
  EXPECT_EQ(twice.err, "travik: TOOL_SMALL is named more than once; it is taken once\n");
  // Two newlines are the heading and a single table line.
  EXPECT_EQ(std::count(twice.out.begin(), twice.out.end(), '\n'), 2) << twice.out;

  // tool_city is exported before the failure. Together with tool_small from the call above, the
  // file now holds both tables for the import below.
  ToolRun stopped = Run({"export", "tool_city", "nope", "tool_small"});
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err,
            "travik: export nope: 服务器上没有表NOPE!\ntravik: not attempted: tool_small\n");
  EXPECT_TRUE(std::regex_search(stopped.out, std::regex("\nnope +not reported .* failed\n")))
      << stopped.out;

  // The same for the import: the first table is in, the one after the failure is not tried.
  ToolRun importStopped = Run({"import", "tool_small", "nope", "tool_city"}, kImportDb);
  EXPECT_EQ(importStopped.status, 1);
  EXPECT_EQ(importStopped.err,
            "travik: import nope: 没有要导入的表的信息!\ntravik: not attempted: tool_city\n");
  EXPECT_EQ(ImportDb("select count(*) from tool_small"), "2");
  // tool_city is in the file, so its absence here comes from stopping at the failure. pg_tables is
  // asked because selecting from a missing table would itself fail the test.
  EXPECT_EQ(ImportDb("select count(*) from pg_tables where tablename = 'tool_city'"), "0");
}

// At a terminal the bar shows the reported counts as they grow, up to the table's rows; off a
// terminal nothing but messages goes to standard error.
TEST_F(ToolServerTest, ProgressBarOnlyAtATerminal) {
  // Another test uses the same table name and may have stopped before dropping it.
  PgServer::Instance().Psql(
      "drop table if exists tool_many;"
      "create table tool_many (id numeric(8,0) primary key, v varchar(10));"
      "insert into tool_many select g, 'v' || g from generate_series(1, 12000) g;");
  CreateFile();
  ToolRun shown = Run({"export", "tool_many"}, "travik_test", true);
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::vector<long long> counts;
  // The lookahead skips figures followed by "rows/", so a rate isn't taken for a count.
  const std::regex count("([0-9,]+) rows(?!/)");
  for (auto it = std::sregex_iterator(shown.err.begin(), shown.err.end(), count);
       it != std::sregex_iterator(); ++it) {
    std::string digits = (*it)[1];
    // "12,000" becomes 12000; stoll would stop at the comma and give 12.
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    counts.push_back(std::stoll(digits));
  }
  ASSERT_FALSE(counts.empty()) << shown.err;
  // Equal neighbours pass, since the bar may be redrawn with an unchanged count.
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << shown.err;
  EXPECT_EQ(counts.back(), 12000) << shown.err;
  EXPECT_NE(shown.err.find("tool_many  12,000 rows"), std::string::npos) << shown.err;
  EXPECT_TRUE(std::regex_search(shown.out, std::regex("\ntool_many +12,000 "))) << shown.out;

  ToolRun quiet = Run({"export", "tool_many"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(std::regex_search(quiet.out, std::regex("\ntool_many +12,000 "))) << quiet.out;

  // TearDown cleans only the import database, so a table made in travik_test is dropped here.
  PgServer::Instance().Psql("drop table tool_many");
}

// The import reports its rows as the export does, by table and at each table's end.
TEST_F(ToolServerTest, ImportReportsProgress) {
  PgServer::Instance().Psql(
      "drop table if exists tool_many;"
      "create table tool_many (id numeric(8,0) primary key, v varchar(10));"
      "insert into tool_many select g, 'v' || g from generate_series(1, 12000) g;");
  CreateFile();
  ASSERT_EQ(Run({"export", "tool_many", "tool_small"}).status, 0);
  // From here on the rows exist only in the transfer file.
  PgServer::Instance().Psql("drop table tool_many");

  ToolRun imported = Run({"import", "tool_many"}, kImportDb, true);
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("tool_many  12,000 rows"), std::string::npos) << imported.err;
  EXPECT_TRUE(std::regex_search(imported.out, std::regex("\ntool_many +12,000 "))) << imported.out;

  // Frees the name so that import-all can create the table again.
  ImportDb("drop table tool_many");
  ToolRun all = Run({"import-all"}, kImportDb);
  ASSERT_EQ(all.status, 0) << all.err;
  // With no names on the command line, the summary uses the file's upper-case ones; the import
  // above kept the spelling the user typed.
  EXPECT_TRUE(std::regex_search(all.out, std::regex("\nTOOL_MANY +12,000 "))) << all.out;
  EXPECT_TRUE(std::regex_search(all.out, std::regex("\nTOOL_SMALL +2 "))) << all.out;
}

// server-setup runs a catalogue script through psql with the connection's parameters; the
// password reaches psql without appearing in its arguments or environment.
TEST_F(ToolServerTest, ServerSetupRunsTheScriptWithPsql) {
  const std::string good = dir_.Write(
      "good.sql",
      "create table tool_setup_mark (n int);\ninsert into tool_setup_mark values (1);\n");
  // The misspelt keyword is deliberate: it makes psql stop with a syntax error.
  const std::string bad = dir_.Write("bad.sql", "create tabel oops;\n");
  const std::string connection = PgServer::Instance().ConnectionString(kImportDb);
  ToolCall call;
  // --script and its value must stay last, because the later calls replace the script through
  // args.back().
  call.args = {"server-setup", "--server", connection, "--user", PgServer::kUser, "--script", good};
  call.env["TRAVIK_PASSWORD"] = PgServer::kPassword;
  ToolRun installed = RunTool(call);
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_EQ(installed.out, "Installed the Oracle-style catalogue from " + good + " into database " +
                               kImportDb +
                               ".\nAn Oracle server needs no setup: Travik reads Oracle's own "
                               "catalogue views.\n");
  // Reading the row back shows that both statements ran, and in the database named by the
  // connection string.
  EXPECT_EQ(ImportDb("select n from tool_setup_mark"), "1");
  ImportDb("drop table tool_setup_mark");

  call.args.back() = bad;
  ToolRun failed = RunTool(call);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("syntax error"), std::string::npos) << failed.err;
  // psql exits with 3 when a script statement fails under ON_ERROR_STOP; the tool reports that
  // number but itself exits with 1.
  EXPECT_NE(failed.err.find("travik server-setup: psql stopped with status 3 while running " + bad),
            std::string::npos)
      << failed.err;

  // The working script is put back, so the missing password is the one thing left to fail.
  // Standard input is /dev/null, so nobody can be asked for it.
  call.env.clear();
  call.args.back() = good;
  ToolRun noPassword = RunTool(call);
  EXPECT_EQ(noPassword.status, 1);
  EXPECT_NE(noPassword.err.find("password"), std::string::npos) << noPassword.err;
}

// A data source name serves both the library's connection and server-setup's psql, which
// takes host, port, database and user from the data source (here a user data source file).
TEST_F(ToolServerTest, DataSourceNameWorksForEveryCommand) {
  const std::string odbcIni =
      "[tool_dsn]\nDriver = PostgreSQL ANSI\nServername = 127.0.0.1\nPort = " +
      std::to_string(PgServer::Instance().Port()) + "\nDatabase = tool_import\nUsername = travik\n";
  dir_.Write(".odbc.ini", odbcIni);
  const std::string script = dir_.Write("mark.sql", "create table tool_dsn_mark (n int);\n");
  // ODBCINI points the driver manager at this test's own file, so the data sources of the user
  // running the tests play no part.
  auto call = [&](std::vector<std::string> args) {
    ToolCall c;
    c.args = std::move(args);
    c.env = {{"ODBCINI", dir_.Path(".odbc.ini")}, {"TRAVIK_PASSWORD", PgServer::kPassword}};
    return RunTool(c);
  };
  // No --user is given: the user comes from the data source's Username.
  ToolRun setup = call({"server-setup", "--server", "tool_dsn", "--script", script});
  EXPECT_EQ(setup.status, 0) << setup.err;
  // A count of 0 means that the table exists and is empty; had the script run in another database,
  // the query would fail.
  EXPECT_EQ(ImportDb("select count(*) from tool_dsn_mark"), "0");
  ImportDb("drop table tool_dsn_mark");

  CreateFile();
  // The export reads travik_test through a full connection string; the import then reaches
  // tool_import through the data source name alone.
  ASSERT_EQ(Run({"export", "tool_small"}).status, 0);
  ToolRun imported =
      call({"import", "tool_small", "--server", "tool_dsn", "--user", "travik", "--file", file_});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(ImportDb("select count(*) from tool_small"), "2");

  // The script is the valid one from above, so only the unknown name can cause the failure.
  ToolRun unknown = call({"server-setup", "--server", "no_such_dsn", "--script", script});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "travik server-setup: no data source named no_such_dsn in odbc.ini\n");
}

}  // namespace
}  // namespace travik::test
