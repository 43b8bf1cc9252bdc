// Import of transfer-file tables into the server.
#pragma once

#include <string>

namespace travik {

// Copies the transfer-file table source into the server table destination (empty: the same
// name), creating it with its primary key from tableinfo and tablepk when it does not exist;
// keyName, when not empty, names that key's constraint. unused is accepted and not looked at.
// Empty on success, otherwise the message for the host.
std::string ImportTable(const std::string& source, const std::string& destination,
                        const std::string& keyName, int unused);

// Imports every user table of the transfer file into a server table of its name, stopping at
// the first failure.
std::string ImportAll(int unused);

}  // namespace travik
