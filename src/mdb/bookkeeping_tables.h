// The bookkeeping tables tableinfo, tablepk, longinfo and longid, created with their exact
// layout. Each creator returns the engine's text, empty on success.
#pragma once

#include <string>

namespace travik {

std::string CreateTableInfo();
std::string CreateTablePk();
// Creates longinfo, then longid; a failure on longid leaves longinfo in the file.
std::string CreateLongInfo();

}  // namespace travik
