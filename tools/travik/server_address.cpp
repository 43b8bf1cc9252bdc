/*
 * Breaks the text that names a server into driver, host, port, database and user. Text with '='
 * goes through ParseConnectionString into a map with upper-case keys, from which First takes the
 * first spelling present; other text is looked up as a data source in odbc.ini. A connection
 * string that gives a DSN but no host uses both ways, the data source filling only what the string
 * left empty.
 */
#include "server_address.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>

namespace travik::tool {
namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// KEY=VALUE pairs separated by ';'. A value in braces may hold ';' and '=', and "}}" stands
// for one '}'.
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
  std::map<std::string, std::string> pairs;
  size_t i = 0;
  while (i < text.size()) {
    size_t equals = text.find('=', i);
    if (equals == std::string::npos) break;
    std::string key = Upper(Trim(text.substr(i, equals - i)));
    i = equals + 1;
    while (i < text.size() && text[i] == ' ') ++i;
    std::string value;
    // Inside braces {a;b}}c} reads as a;b}c: the ';' is kept, the doubled brace gives one, and the
    // single brace ends the value. Without a closing brace the value runs to the end of the text.
    if (i < text.size() && text[i] == '{') {
      for (++i; i < text.size(); ++i) {
        if (text[i] == '}') {
          if (i + 1 < text.size() && text[i + 1] == '}') {
            value += '}';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        value += text[i];
      }
      // Whatever stands between the closing brace and the next ';' is skipped.
      size_t semicolon = text.find(';', i);
      i = semicolon == std::string::npos ? text.size() : semicolon + 1;
    } else {
      size_t semicolon = text.find(';', i);
      value =
          Trim(text.substr(i, semicolon == std::string::npos ? std::string::npos : semicolon - i));
      i = semicolon == std::string::npos ? text.size() : semicolon + 1;
    }
    // When a key is repeated, the last value wins.
    if (!key.empty()) pairs[key] = value;
  }
  return pairs;
}

std::string First(const std::map<std::string, std::string>& pairs,
                  std::initializer_list<const char*> keys) {
  // The order of the keys is their priority. A key that is present with an empty value still ends
  // the search.
  for (const char* key : keys)
    if (auto found = pairs.find(key); found != pairs.end()) return found->second;
  return {};
}

std::string DataSourceValue(const std::string& dsn, const char* key) {
  char value[1024] = "";
  // The default is an empty string, so a missing entry and an empty one look the same to the
  // caller.
  SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini");
  return value;
}

}  // namespace

ServerAddress ReadServerAddress(const std::string& server) {
  ServerAddress address;
  if (server.find('=') != std::string::npos) {
    const auto pairs = ParseConnectionString(server);
    address.driver = First(pairs, {"DRIVER"});
    address.host = First(pairs, {"SERVER", "SERVERNAME", "HOST"});
    address.port = First(pairs, {"PORT"});
    address.database = First(pairs, {"DATABASE", "DB", "DBQ"});
    address.user = First(pairs, {"UID", "USERNAME", "USER"});
    // "DSN=test;UID=bob" takes host, port, database and driver from the data source test but keeps
    // bob as the user. A failed lookup passes its error on to the caller.
    if (auto dsn = First(pairs, {"DSN"}); !dsn.empty() && address.host.empty()) {
      ServerAddress fromDsn = ReadServerAddress(dsn);
      if (address.driver.empty()) address.driver = fromDsn.driver;
      address.host = fromDsn.host;
      if (address.port.empty()) address.port = fromDsn.port;
      if (address.database.empty()) address.database = fromDsn.database;
      if (address.user.empty()) address.user = fromDsn.user;
      address.error = fromDsn.error;
    }
    return address;
  }
  // The Driver entry doubles as the test that the data source exists, so one without it is
  // reported as not found.
  address.driver = DataSourceValue(server, "Driver");
  if (address.driver.empty()) {
    address.error = "no data source named " + server + " in odbc.ini";
    return address;
  }
  address.host = DataSourceValue(server, "Servername");
  if (address.host.empty()) address.host = DataSourceValue(server, "Server");
  address.port = DataSourceValue(server, "Port");
  address.database = DataSourceValue(server, "Database");
  address.user = DataSourceValue(server, "Username");
  if (address.user.empty()) address.user = DataSourceValue(server, "UserName");
  return address;
}

bool IsOracleDriver(const std::string& driver) {
  // Looks for a part of the name, since the driver may be given as a path: libsqora.so matches by
  // SQORA. An empty driver is not taken as Oracle's.
  const std::string upper = Upper(driver);
  return upper.find("ORACLE") != std::string::npos || upper.find("SQORA") != std::string::npos;
}

}  // namespace travik::tool
