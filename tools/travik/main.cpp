// travik: the command-line host of the library. It parses the command line, turns the
// arguments into code page 936, opens the connection and the transfer file through the C
// interface, and runs one command.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "library_session.h"
#include "password.h"
#include "server_setup.h"
#include "terminal_text.h"

namespace travik::tool {
namespace {

// Kept apart from 1, which a command returns when the library reports a failure.
constexpr int kUsageError = 2;

// Filled in by the parser through references to these members. An option that was not given leaves
// its string empty, so Run treats an empty value and a missing option alike.
struct Arguments {
  std::string server;
  std::string user;
  std::string passwordFile;
  std::string file;
  bool create = false;
  std::vector<std::string> tables;  // export
  std::string where;
  std::vector<std::string> sources;  // import
  std::string into;
  std::string keyName;
  std::string script;  // server-setup
};

// Returns the exit status so that a caller can print the message and leave in one statement.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "travik: %s\nRun with --help for more information.\n", message.c_str());
  return kUsageError;
}

// A command-line text in code page 936; what names the argument in a message. The password,
// and a connection string that may hold one, are not repeated in the message.
struct Converted {
  std::string text;
  bool ok;
};
enum class Shown { kYes, kNo };
// Prints the usage error itself when the text does not convert, so a caller that sees ok false
// only has to return kUsageError.
Converted To936(const std::string& what, const std::string& text, Shown shown = Shown::kYes) {
  std::optional<std::string> converted = ToCp936(text);
  if (!converted) {
    UsageError(what + (shown == Shown::kYes ? ": \"" + text + "\"" : std::string()) +
               " has characters that code page 936 cannot hold");
    return {{}, false};
  }
  return {*converted, true};
}

// Stops at the first name that does not convert; names then holds the ones before it and should
// not be used.
bool ToNames(const std::vector<std::string>& texts, std::vector<Name>* names) {
  for (const std::string& text : texts) {
    Converted name = To936("table " + text, text);
    if (!name.ok) return false;
    names->push_back({text, name.text});
  }
  return true;
}

// Both are needed, one to read the reply and the other to show the prompt. Standard output is not
// tested, so it can be redirected without losing the prompts.
bool Interactive() {
  return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

// The parts of a command that need the server and the transfer file.
struct Needs {
  bool server;
  bool file;
};

// Checks, in order, the required options, the texts and the password, and only then opens the
// session, so a usage error returns 2 before the library is asked to connect or open a file.
int Run(const std::string& command, const Arguments& args) {
  // list needs only the file and server-setup only the server; the other commands need both.
  const Needs needs{command != "list", command != "server-setup"};
  if (needs.server && args.server.empty()) return UsageError(command + ": --server is required");
  if (needs.file && args.file.empty()) return UsageError(command + ": --file is required");
  // Counts the sources as typed, before repeats are dropped, so "emp EMP --into x" is refused too.
  if (command == "import" && !args.into.empty() && args.sources.size() > 1)
    return UsageError("import: --into takes one SOURCE, not " +
                      std::to_string(args.sources.size()));

  // Leaves before the conversion to code page 936 and before any LibrarySession exists: the setup
  // takes its arguments as they were typed.
  if (command == "server-setup") {
    Password read = ReadPassword({args.passwordFile, Interactive()});
    if (!read.error.empty()) return UsageError(read.error);
    return RunServerSetup({args.server, args.user, read.text, args.script});
  }

  // Every argument is checked before the password is asked for.
  Converted server = To936("--server", args.server, Shown::kNo);
  Converted user = To936("--user", args.user);
  Converted file = To936("--file", args.file);
  Converted where = To936("--where", args.where);
  Converted into = To936("--into", args.into);
  Converted keyName = To936("--key-name", args.keyName);
  // Tested after all six conversions, so each argument that fails has already had its own message.
  if (!server.ok || !user.ok || !file.ok || !where.ok || !into.ok || !keyName.ok)
    return kUsageError;
  std::vector<Name> tables;
  // import-all and list fill neither vector, so their list of names is empty.
  if (!ToNames(command == "export" ? args.tables : args.sources, &tables)) return kUsageError;
  tables = WithoutRepeats(tables);

  // Starts as ok and empty because list asks for no password and never connects.
  Converted secret{{}, true};
  if (needs.server) {
    Password read = ReadPassword({args.passwordFile, Interactive()});
    if (!read.error.empty()) return UsageError(read.error);
    secret = To936("the password", read.text, Shown::kNo);
    if (!secret.ok) return kUsageError;
  }

  // From here on each return runs the session's destructor, which closes what was opened and
  // removes the handlers. The progress bar needs only standard error to be a terminal, while
  // questions need standard input as well.
  LibrarySession session(Interactive(), isatty(STDERR_FILENO) != 0);
  if (needs.server && !session.Connect(user.text, secret.text, server.text)) return 1;
  if (!session.OpenFile(file.text, args.create)) return 1;
  if (command == "export") return ExportTables(session, tables, where.text);
  if (command == "import") return ImportTables(session, tables, into.text, keyName.text);
  if (command == "import-all") return ImportEverything(session);
  // Only list is left: the parser accepts just the registered commands, and the others have
  // returned above.
  return ListTables(session);
}

}  // namespace
}  // namespace travik::tool

int main(int argc, char** argv) {
  using travik::tool::Arguments;
  // A C or C++ program starts in the "C" locale; this switches to the one set in the user's
  // environment.
  std::setlocale(LC_ALL, "");
  Arguments args;

  CLI::App app{
      "travik moves whole tables between a database server and a transfer file (an SQLite "
      "file).\n"
      "The password comes from --password-file, the environment variable TRAVIK_PASSWORD, or a "
      "prompt at the terminal; never from the command line.",
      "travik"};
  app.set_version_flag("--version", "travik " TRAVIK_VERSION);
  app.require_subcommand(1);
  // Lets an option that a subcommand does not know be matched by the main command, so --server may
  // follow export. It must be set before the add_subcommand calls, because a subcommand inherits
  // the setting when it is created.
  app.fallthrough();
  app.add_option("--server", args.server,
                 "the server: an ODBC data source name or connection string");
  app.add_option("--user", args.user, "the server user");
  app.add_option("--password-file", args.passwordFile, "a file whose first line is the password");
  app.add_option("--file", args.file, "the transfer file");
  app.add_flag("--create", args.create, "create the transfer file when it is missing");

  CLI::App* exportCommand = app.add_subcommand(
      "export", "copy server tables, with their catalogue, key and long values, into the file");
  exportCommand->add_option("TABLE", args.tables, "a server table; several are taken in order")
      ->required();
  exportCommand->add_option("--where", args.where, "copy only the rows meeting COND")
      ->type_name("COND");

  CLI::App* importCommand = app.add_subcommand("import", "copy tables of the file into the server");
  importCommand->add_option("SOURCE", args.sources, "a table of the file; several in order")
      ->required();
  importCommand->add_option("--into", args.into, "the server table (default: SOURCE's name)")
      ->type_name("DEST");
  importCommand
      ->add_option("--key-name", args.keyName,
                   "the primary-key constraint of a table the import creates (default: the "
                   "recorded one)")
      ->type_name("NAME");

  app.add_subcommand("import-all", "copy every table of the file into the server");
  app.add_subcommand("list", "list the tables of the file");
  CLI::App* setupCommand = app.add_subcommand(
      "server-setup",
      "install the Oracle-style catalogue into a PostgreSQL database (with psql). " +
          std::string(travik::tool::kOracleNeedsNothing));
  setupCommand->add_option("--script", args.script,
                           "the catalogue script (default: the installed oracle_catalog.sql)");

  app.footer(
      "Examples:\n"
      "  TRAVIK_PASSWORD=... travik --server orcl --user scott --file scott.db --create "
      "export emp dept\n"
      "  travik --file scott.db list\n"
      "  travik --server orcl --user scott2 --file scott.db import emp --into emp_copy\n"
      "Exit status: 0 success, 1 a failure the library reported, 2 a usage error.");
  // With an empty filter get_subcommands returns every registered command, so this loop has to
  // follow the last add_subcommand. Without an argument, as used below, it returns those found on
  // the command line.
  for (CLI::App* command : app.get_subcommands({}))
    command->footer(
        "The connection and file options (--server, --user, --password-file, --file, "
        "--create) go before or after the command; see travik --help.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A mistyped command is left over rather than parsed; name it instead of asking for one.
    if (e.get_exit_code() != 0 && app.get_subcommands().empty() && !app.remaining().empty())
      return travik::tool::UsageError("unknown command " + app.remaining().front());
    // exit prints the help, version or error text. The parser's various non-zero codes all become
    // 2, in line with the exit statuses in the footer.
    const int status = app.exit(e);
    return status == 0 ? 0 : travik::tool::kUsageError;
  }
  // require_subcommand(1) makes parse throw unless a command was given, so front has an element
  // here.
  return travik::tool::Run(app.get_subcommands().front()->get_name(), args);
}
