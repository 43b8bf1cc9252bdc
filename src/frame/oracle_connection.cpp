/*
 * Opens and closes the server connection that the rest of the library shares through g_oraDb.
 */
#include "frame/oracle_connection.h"

#include "frame/globals.h"

namespace travik {

std::string ConnectOracle(const char* user, const char* password, const char* database) {
  if (g_oraDb.IsOpen()) g_oraDb.Close();
  // Open takes the database first, unlike this function's own parameters.
  if (g_oraDb.Open(database, user, password, 0) == OFAILURE) return "Error connect oracle";
  return std::string();
}

void DisConnectOracle() { g_oraDb.Close(); }

}  // namespace travik
