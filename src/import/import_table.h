// Import of transfer-file tables into the server.
#pragma once

#include <string>

namespace travik {

std::string ImportTable(const std::string& source, const std::string& destination,
                        const std::string& keyName, int unused);
std::string ImportAll(int unused);

}  // namespace travik
