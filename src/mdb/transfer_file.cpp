/*
 * Answers with fixed results and touches no file: opening returns a failure text, and no table
 * exists.
 */
#include "mdb/transfer_file.h"

namespace travik {

std::string OpenMdb(const std::string&) { return "OpenMdb is not available yet"; }
void CloseMdb() {}
bool MdbTableExists(const std::string&) { return false; }
std::string GetTableNameofMdb() { return "Error;GetTableNameofMdb is not available yet"; }

}  // namespace travik
