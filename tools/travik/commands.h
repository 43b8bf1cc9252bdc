// The tool's commands over the library's exports. Each returns the exit status: 0 success,
// 1 when the library reported a failure (its message is then on standard error).
#pragma once

#include <string>
#include <vector>

#include "library_session.h"

namespace travik::tool {

// A name as the user typed it (terminal encoding) and as the library takes it (936).
struct Name {
  std::string shown;
  std::string cp936;
};

// Tables are taken in order; the first failure stops the command.
int ExportTables(LibrarySession& session, const std::vector<Name>& tables,
                 const std::string& where936);
int ImportTables(LibrarySession& session, const std::vector<Name>& sources,
                 const std::string& into936, const std::string& keyName936);
int ImportEverything(LibrarySession& session);
// Prints the transfer file's tables, one a line, on standard output.
int ListTables(LibrarySession& session);

// names without repeats, first occurrence kept: the library upper-cases table names, so
// "emp" and "EMP" are one table. Each repeat is named on standard error.
std::vector<Name> WithoutRepeats(const std::vector<Name>& names);

}  // namespace travik::tool
