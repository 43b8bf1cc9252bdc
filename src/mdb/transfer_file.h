// The transfer file on g_mdb: opening or creating it with its bookkeeping tables, closing it,
// and listing its tables.
#pragma once

#include <string>

namespace travik {

std::string OpenMdb(const std::string& path);
void CloseMdb();
bool MdbTableExists(const std::string& name);
// The list text: every user table's name followed by ";", or "Error;" and the engine's text.
std::string GetTableNameofMdb();

// Steps of OpenMdb. TryOpenMdb answers whether the file was opened; CreateMdb returns the
// engine's text, empty on success.
bool TryOpenMdb(const std::string& path);
std::string CreateMdb(const std::string& path);

}  // namespace travik
