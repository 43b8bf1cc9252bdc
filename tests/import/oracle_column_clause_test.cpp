// The column clauses of the CREATE TABLE that an import sends for recorded columns.
#include <gtest/gtest.h>

#include "import/oracle_column_clause.h"

namespace travik {
namespace {

// Compares the column clause built from a recorded type, width, precision and scale with the
// expected text, including the empty text that stands for a refused type.
TEST(OracleColumnClause, EachTypeWord) {
  struct Case {
    const char* type;
    int width, precision, scale;
    const char* clause;  // "" when the word is refused
  };
  // Width counts only for the character types. NUMBER stays bare when precision and scale are both
  // 0; as soon as one is set, both are written, so 0,2 gives NUMBER(0,2). The blank after "NUMBER
  // " is enough for a refusal.
  const Case cases[] = {
      {"VARCHAR2", 20, 0, 0, "\tC\tVARCHAR2(20)"},
      {"VARCHAR", 7, 3, 1, "\tC\tVARCHAR(7)"},
      {"CHAR", 1, 0, 0, "\tC\tCHAR(1)"},
      {"NUMBER", 22, 0, 0, "\tC\tNUMBER"},
      {"NUMBER", 22, 10, 0, "\tC\tNUMBER(10,0)"},
      {"NUMBER", 22, 10, 2, "\tC\tNUMBER(10,2)"},
      {"NUMBER", 22, 0, 2, "\tC\tNUMBER(0,2)"},
      {"DATETIME", 7, 0, 0, "\tC\tDATETIME"},
      {"DATE", 7, 0, 0, "\tC\tDATE"},
      {"FLOAT", 22, 126, 0, "\tC\tFLOAT"},
      {"LONG", 0, 0, 0, "\tC\tLONG"},
      {"LONG RAW", 0, 0, 0, "\tC\tLONG RAW"},
      {"RAW", 16, 0, 0, ""},
      {"NCHAR", 4, 0, 0, ""},
      {"NVARCHAR2", 4, 0, 0, ""},
      {"BLOB", 4000, 0, 0, ""},
      {"CLOB", 4000, 0, 0, ""},
      {"varchar2", 20, 0, 0, ""},  // compared with case
      {"NUMBER ", 22, 0, 0, ""},
      {"", 0, 0, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OracleColumnClause("C", c.type, c.width, c.precision, c.scale), c.clause)
        << "'" << c.type << "' " << c.precision << "," << c.scale;
}

}  // namespace
}  // namespace travik
