#include <string>
#include <vector>

#include "frame/result_text.h"
#include "import/import_table.h"
#include "platform/host/text936.h"
#include "travik.h"

namespace travik {
namespace {

const Text936 kNoTables("没有要导入的表");
const Text936 kNoNames("导入所有的表时没有得到表名！");

constexpr const char kListingFailed[] = "Error;";

// The names of the list text, each ended by ';'; what follows the last ';' is not a name.
std::vector<std::string> SplitTableList(const std::string& list) {
  std::vector<std::string> names;
  size_t position = 0;
  for (size_t end; (end = list.find(';', position)) != std::string::npos; position = end + 1)
    names.push_back(list.substr(position, end - position));
  return names;
}

}  // namespace

std::string ImportAll(int unused) {
  // Every call into an export overwrites the result buffer: each answer is copied at once.
  const std::string list = ::GetTableNameofMdb();
  if (list.compare(0, sizeof kListingFailed - 1, kListingFailed) == 0) return list;
  if (list.empty()) return kNoTables.str();
  const std::vector<std::string> names = SplitTableList(list);
  if (names.empty()) return kNoNames.str();
  for (const std::string& name : names) {
    std::string result = ::ImportTable(name.c_str(), kEmptyResult, kEmptyResult, unused);
    if (!result.empty()) return result;
  }
  return std::string();
}

}  // namespace travik
