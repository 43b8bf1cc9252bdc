// The server connection on g_oraDb.
#pragma once

#include <string>

namespace travik {

// Closes any open connection, then opens one. Empty on success, "Error connect oracle"
// otherwise; the driver's own text is not added, so no credential can leak through it.
std::string ConnectOracle(const char* user, const char* password, const char* database);
void DisConnectOracle();

}  // namespace travik
