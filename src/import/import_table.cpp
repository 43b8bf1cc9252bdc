#include "import/import_table.h"

namespace travik {

std::string ImportTable(const std::string&, const std::string&, const std::string&, int) {
  return "ImportTable is not available yet";
}
std::string ImportAll(int) { return "ImportAll is not available yet"; }

}  // namespace travik
