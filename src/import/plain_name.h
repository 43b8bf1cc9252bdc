// Names that the import pastes into SQL unquoted: they must be plain identifiers.
#pragma once

#include <string>

namespace travik {

// Empty when name is a plain identifier; otherwise the message that refuses it. what says
// which name it is (936), e.g. "要导入的表名".
std::string PlainNameRefusal(const std::string& what, const std::string& name);

// The what of a column name of table.
std::string ColumnNameWhat(const std::string& table);

}  // namespace travik
