/*
 * Runs the export, import and list commands by calling the library and turning its answers into
 * output and an exit status. Calls that move tables return an empty string for success and a
 * message for failure; the session's display brackets each of them and prints a summary at the
 * end, even after a failure. Listing instead returns the names themselves, with failure marked by
 * a prefix.
 */
#include "commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "terminal_text.h"
#include "travik.h"

namespace travik::tool {
namespace {

// The name as the library looks it up: ASCII letters upper-cased, each two-byte character of
// code page 936 (a lead byte from 0x81) kept whole, since its second byte may look like a letter.
std::string UpperCp936(const std::string& text) {
  std::string upper;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte that ends the text has no partner to keep, so it takes the other branch, which
    // copies it unchanged.
    if (c >= 0x81 && i + 1 < text.size()) {
      upper += text[i];
      upper += text[++i];
    } else {
      upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : text[i];
    }
  }
  return upper;
}

// Names the tables from index from onwards. With a, b and c, a failure at b (index 1) passes 2 and
// reports c; a failure at the last name prints nothing.
void ReportNotAttempted(const std::vector<Name>& names, size_t from) {
  if (from >= names.size()) return;
  std::string list;
  for (size_t i = from; i < names.size(); ++i) list += (list.empty() ? "" : ", ") + names[i].shown;
  std::fprintf(stderr, "travik: not attempted: %s\n", list.c_str());
}

// Runs call for each name in order, stopping at the first failure.
template <typename Call>
int ForEachTable(LibrarySession& session, const char* verb, const std::vector<Name>& names,
                 Call call) {
  int status = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    session.display().BeginCall(names[i].shown);
    const char* result = call(names[i]);
    const bool failed = *result != '\0';
    session.display().EndCall(failed);
    if (failed) {
      session.ReportFailure(std::string(verb) + " " + names[i].shown, result);
      ReportNotAttempted(names, i + 1);
      status = 1;
      break;
    }
  }
  session.display().PrintSummary(stdout);
  return status;
}

}  // namespace

std::vector<Name> WithoutRepeats(const std::vector<Name>& names) {
  std::vector<Name> once;
  for (const Name& name : names) {
    // Compares the upper-cased 936 forms but keeps the spelling typed first: emp, dept, EMP gives
    // emp, dept.
    const bool repeat = std::any_of(once.begin(), once.end(), [&](const Name& earlier) {
      return UpperCp936(earlier.cp936) == UpperCp936(name.cp936);
    });
    if (repeat)
      std::fprintf(stderr, "travik: %s is named more than once; it is taken once\n",
                   name.shown.c_str());
    else
      once.push_back(name);
  }
  return once;
}

int ExportTables(LibrarySession& session, const std::vector<Name>& tables,
                 const std::string& where936) {
  return ForEachTable(session, "export", tables, [&](const Name& table) {
    return ExportTable(table.cp936.c_str(), where936.c_str());
  });
}

int ImportTables(LibrarySession& session, const std::vector<Name>& sources,
                 const std::string& into936, const std::string& keyName936) {
  return ForEachTable(session, "import", sources, [&](const Name& source) {
    return ImportTable(source.cp936.c_str(), into936.c_str(), keyName936.c_str(), 0);
  });
}

int ImportEverything(LibrarySession& session) {
  // One library call covers the whole file, so there is no table name to show and no list of
  // tables not attempted.
  session.display().BeginCall("");
  const char* result = ImportAll(0);
  const bool failed = *result != '\0';
  session.display().EndCall(failed);
  if (failed) session.ReportFailure("import-all", result);
  session.display().PrintSummary(stdout);
  return failed ? 1 : 0;
}

int ListTables(LibrarySession& session) {
  static constexpr char kErrorPrefix[] = "Error;";
  const char* list = GetTableNameofMdb();
  // sizeof counts the terminator, so 1 is taken off to compare, and later skip, just the six
  // characters of the prefix.
  if (std::strncmp(list, kErrorPrefix, sizeof kErrorPrefix - 1) == 0) {
    session.ReportFailure("list", list + sizeof kErrorPrefix - 1);
    return 1;
  }
  const std::string text = FromCp936(list);
  size_t begin = 0;
  // Each name must end in a semicolon: "A;B;" prints A and B, text after the last semicolon is not
  // printed, and an empty list prints nothing.
  for (size_t end; (end = text.find(';', begin)) != std::string::npos; begin = end + 1)
    std::printf("%s\n", text.substr(begin, end - begin).c_str());
  return 0;
}

}  // namespace travik::tool
