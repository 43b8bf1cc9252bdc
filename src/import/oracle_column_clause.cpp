/*
 * Chooses by type word which recorded sizes enter a column's CREATE TABLE text: width, precision
 * with scale, or none.
 */
#include "import/oracle_column_clause.h"

#include "platform/host/text936.h"

namespace travik {

std::string OracleColumnClause(const std::string& name, const std::string& type, int width,
                               int precision, int scale) {
  const char* n = name.c_str();
  const char* t = type.c_str();
  // Width alone counts here: VARCHAR2 with width 20 gives VARCHAR2(20).
  if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR")
    return FormatV("\t%s\t%s(%d)", n, t, width);
  if (type == "NUMBER") {
    // The catalogue records a NUMBER without precision and scale as 0 and 0.
    if (precision == 0 && scale == 0) return FormatV("\t%s\t%s", n, t);
    // Reached when either is non-zero: 10 and 2 give (10,2).
    return FormatV("\t%s\t%s(%d,%d)", n, t, precision, scale);
  }
  if (type == "DATETIME" || type == "DATE" || type == "FLOAT" || type == "LONG" ||
      type == "LONG RAW")
    return FormatV("\t%s\t%s", n, t);
  return std::string();
}

}  // namespace travik
