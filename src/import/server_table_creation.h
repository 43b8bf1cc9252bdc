// Creating the destination of an import on the server from what the export recorded.
#pragma once

#include <string>

namespace travik {

// Creates destination with the columns recorded in tableinfo for source (in colno order) and
// gives it the primary key recorded in tablepk, its constraint named keyName or, when that is
// empty, as recorded. Empty on success, otherwise the message. A table created without a
// recorded key stays. A transfer-file failure is thrown as CDaoException.
std::string CreateServerTable(const std::string& source, const std::string& destination,
                              const std::string& keyName);

}  // namespace travik
