/*
 * Tests names through IsPlainIdentifier and words the refusal, whose opening ColumnNameWhat can
 * supply for columns.
 */
#include "import/plain_name.h"

#include "frame/sql_text.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

// The first %s takes what, the second the refused name.
const Text936 kNotPlainName(
    "%s“%s”不能用：名字须以字母开头，只含字母、数字、_、$或#，最长128字节!");
const Text936 kColumnOf("表%s的列名");

}  // namespace

std::string PlainNameRefusal(const std::string& what, const std::string& name) {
  if (IsPlainIdentifier(name)) return std::string();
  return Format(kNotPlainName, what.c_str(), name.c_str());
}

std::string ColumnNameWhat(const std::string& table) {
  return Format(kColumnOf, table.c_str());
}

}  // namespace travik
