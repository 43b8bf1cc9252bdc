#include "export/export_table.h"

namespace travik {

std::string ExportTable(const std::string&, const std::string&) {
  return "ExportTable is not available yet";
}

}  // namespace travik
