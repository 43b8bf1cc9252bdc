// The command line on its own: what the tool refuses before it loads anything from a server,
// and the transfer file's create question when no one can answer it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool/tool_process.h"

namespace travik::test {
namespace {

struct UsageCase {
  std::vector<std::string> args;
  std::string message;  // a line of standard error
};

TEST(ToolUsage, BadCommandLinesExitTwoAndSayWhy) {
  TempDir dir;
  const std::string file = dir.Path("t.db");
  const std::vector<UsageCase> cases = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "frobnicate"},
      {{"export", "--server", "s", "--file", file}, "TABLE is required"},
      {{"import", "--server", "s", "--file", file}, "SOURCE is required"},
      {{"export", "T", "--file", file}, "travik: export: --server is required"},
      {{"import-all", "--file", file}, "travik: import-all: --server is required"},
      {{"export", "T", "--server", "s"}, "travik: export: --file is required"},
      {{"list"}, "travik: list: --file is required"},
      {{"server-setup"}, "travik: server-setup: --server is required"},
      {{"import", "A", "B", "--into", "C", "--server", "s", "--file", file},
       "travik: import: --into takes one SOURCE, not 2"},
      // There is no way to give the password on the command line.
      {{"export", "T", "--server", "s", "--file", file, "--password", "pw"}, "--password"},
      {{"export", "T", "--server", "s", "--file", file, "--password-file", dir.Path("none")},
       "travik: cannot read the password file " + dir.Path("none")},
      {{"list", "--file", dir.Path("\xF0\x9F\x98\x80.db")},
       "has characters that code page 936 cannot hold"},
      {{"export", "T", "--where", "name='\xF0\x9F\x98\x80'", "--server", "s", "--file", file},
       "travik: --where: \"name='\xF0\x9F\x98\x80'\" has characters that code page 936 cannot "
       "hold"},
  };
  for (const UsageCase& c : cases) {
    ToolRun run = RunTool(c.args);
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    EXPECT_EQ(run.status, 2) << shown << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << "\n" << run.err;
    EXPECT_EQ(run.out, "") << shown;
  }
  EXPECT_FALSE(std::filesystem::exists(file));

  // A password that code page 936 cannot hold is refused without being repeated.
  ToolCall call;
  call.args = {"export", "T", "--server", "s", "--file", file};
  call.env["TRAVIK_PASSWORD"] = "pw\xF0\x9F\x98\x80";
  ToolRun run = RunTool(call);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "travik: the password has characters that code page 936 cannot hold\n"
            "Run with --help for more information.\n");
}

TEST(ToolUsage, HelpAndVersionExitZero) {
  ToolRun help = RunTool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"export", "import", "import-all", "list", "server-setup", "--server",
                           "--user", "--password-file", "--file", "--create", "TRAVIK_PASSWORD"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;

  ToolRun exportHelp = RunTool({"export", "--help"});
  EXPECT_EQ(exportHelp.status, 0);
  EXPECT_NE(exportHelp.out.find("--where"), std::string::npos) << exportHelp.out;
  ToolRun importHelp = RunTool({"import", "--help"});
  EXPECT_NE(importHelp.out.find("--key-name"), std::string::npos) << importHelp.out;
  ToolRun setupHelp = RunTool({"server-setup", "--help"});
  EXPECT_NE(setupHelp.out.find("An Oracle server needs no setup"), std::string::npos);

  ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "travik " TRAVIK_VERSION "\n");
}

// Not at a terminal, the library's question whether to create a missing file is answered No
// unless --create says Yes. The question is shown either way, in UTF-8.
TEST(ToolTransferFile, MissingFileIsCreatedOnlyWithCreate) {
  TempDir dir;
  const std::string file = dir.Path("新文件.db");
  const std::string question = "travik: 打不开文件" + file + "，要创建一个新的吗? ";

  ToolRun refused = RunTool({"list", "--file", file});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, question + "no (not at a terminal; --create answers yes)\n" +
                             "travik: open " + file + ": 没有该文件!\n");
  EXPECT_EQ(refused.out, "");
  EXPECT_FALSE(std::filesystem::exists(file));

  ToolRun created = RunTool({"list", "--file", file, "--create"});
  EXPECT_EQ(created.status, 0) << created.err;
  EXPECT_EQ(created.err, question + "yes (--create)\n");
  EXPECT_EQ(created.out, "");  // a new file lists no tables
  EXPECT_TRUE(std::filesystem::exists(file));

  // Now it exists: no question, no --create needed.
  ToolRun opened = RunTool({"list", "--file", file});
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.err, "");
}

// At a terminal the tool asks the library's question and takes the answer typed.
TEST(ToolTransferFile, AtATerminalTheQuestionIsAsked) {
  TempDir dir;
  const std::string file = dir.Path("asked.db");
  const std::string prompt = "打不开文件" + file + "，要创建一个新的吗? [y/N] ";
  for (const auto& [typed, status] :
       std::vector<std::pair<std::string, int>>{{"n\n", 1}, {"\n", 1}, {"y\n", 0}}) {
    ToolCall call;
    call.args = {"list", "--file", file};
    call.terminal = true;
    call.replies = {{prompt, typed}};
    ToolRun run = RunTool(call);
    EXPECT_EQ(run.status, status) << typed << run.err;
    EXPECT_NE(run.err.find(prompt), std::string::npos) << run.err;
    EXPECT_EQ(std::filesystem::exists(file), status == 0) << typed;
    if (status == 1) {
      EXPECT_NE(run.err.find("没有该文件!"), std::string::npos) << run.err;
    }
  }
}

TEST(ToolServerSetup, AnOracleServerNeedsNothing) {
  ToolRun run = RunTool({"server-setup", "--server", "Driver={Oracle 19 ODBC driver};DBQ=orcl"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "An Oracle server needs no setup: Travik reads Oracle's own catalogue views.\n");
}

}  // namespace
}  // namespace travik::test
