// Where a server is, taken from what --server names: an ODBC connection string
// ("DRIVER={...};SERVER=...;PORT=...;DATABASE=...") or the name of a data source in odbc.ini.
#pragma once

#include <string>

namespace travik::tool {

struct ServerAddress {
  std::string driver;  // the ODBC driver's name or path, as written
  std::string host;
  std::string port;
  std::string database;
  std::string user;   // UID of the connection string or Username of the data source
  std::string error;  // why the address could not be read; empty on success
};

// A connection string when the text holds '=', otherwise a data source name. Keys are
// compared without regard to case; values may be enclosed in braces.
ServerAddress ReadServerAddress(const std::string& server);

// True when the driver is Oracle's, by its name.
bool IsOracleDriver(const std::string& driver);

}  // namespace travik::tool
