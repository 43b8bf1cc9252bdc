// `travik server-setup`: installs the Oracle-style catalogue into a PostgreSQL database. The
// script holds many statements (views, domains, functions) while the library sends one
// statement per call, so the script runs through psql with the connection's parameters.
#pragma once

#include <string>

namespace travik::tool {

constexpr const char* kOracleNeedsNothing =
    "An Oracle server needs no setup: Travik reads Oracle's own catalogue views.";

struct SetupRequest {
  std::string server;    // --server, as for the other commands
  std::string user;      // --user; empty takes the user of the connection string or DSN
  std::string password;  // in the terminal's encoding
  std::string script;    // --script, or empty for the installed catalogue
};

// Where the catalogue script is: the given path, else beside the installed tool
// (../share/travik/), else in the source tree that the tool was built from. Empty when none of
// them exists.
std::string FindCatalogScript(const std::string& given);

// Returns the exit status: 0 installed (or nothing to do for Oracle), 1 on failure, with the
// reason on standard error.
int RunServerSetup(const SetupRequest& request);

}  // namespace travik::tool
