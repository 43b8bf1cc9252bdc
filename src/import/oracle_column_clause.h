// The column clause of a CREATE TABLE on the server for one column recorded in tableinfo.
#pragma once

#include <string>

namespace travik {

// "\tNAME\tTYPE..." with the size the type word takes, or the empty text for a type word that
// the import cannot create (compared exactly, case and all).
std::string OracleColumnClause(const std::string& name, const std::string& type, int width,
                               int precision, int scale);

}  // namespace travik
