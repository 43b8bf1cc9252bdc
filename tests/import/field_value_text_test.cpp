// The texts that field values of the transfer file become on their way to the server.
#include <gtest/gtest.h>

#include "import/field_value_text.h"

namespace travik {
namespace {

// Sets the type tag alone; the caller must fill the member that goes with it, or none for VT_EMPTY
// and VT_NULL.
COleVariant Of(VARTYPE vt) {
  COleVariant v;
  v.vt = vt;
  return v;
}

// An OLE date: days since 30 December 1899 plus the time of day.
double OleDate(int daysSince1899, int h, int m, double s) {
  // The time becomes a fraction of a day: 14:03:07.6 is 50587.6 seconds, about 0.5855, so day
  // 37139 gives 37139.5855. Adding the fraction is right for day counts from 0 up.
  return daysSince1899 + (h * 3600 + m * 60 + s) / 86400.0;
}

TEST(FieldValueText, EveryTypeOfTheTransferFile) {
  struct Case {
    const char* what;
    COleVariant value;
    const char* text;
  };
  auto i2 = Of(VT_I2), i4 = Of(VT_I4), i4max = Of(VT_I4), r4 = Of(VT_R4), r8a = Of(VT_R8),
       r8b = Of(VT_R8), r8c = Of(VT_R8), date = Of(VT_DATE), midnight = Of(VT_DATE),
       text = Of(VT_BSTR), chinese = Of(VT_BSTR), error = Of(VT_BSTR), cut = Of(VT_BSTR),
       boolean = Of(VT_BOOL), currency = Of(VT_CY), byte = Of(VT_UI1),
       binary = Of(VT_ARRAY | VT_UI1);
  i2.iVal = -5;
  i4.lVal = -70000;
  i4max.lVal = 2147483647;
  r4.fltVal = 0.5f;
  r8a.dblVal = 2.5;
  r8b.dblVal = 1234567.891;
  // Rounds to zero at six decimals, yet the sign stays in the expected text.
  r8c.dblVal = -0.0000004;
  // The 7.6 seconds must round up to 8; cutting the fraction off would give 14:03:07.
  date.date = OleDate(37139, 14, 3, 7.6);  // 2001-09-05
  midnight.date = 36526;                   // 2000-01-01
  text.strVal = "O'Neil 7";
  chinese.strVal = "\xd6\xd0\xce\xc4";  // 中文 in 936
  error.strVal = "Error!x";
  // The explicit length keeps the NUL and the two characters after it; without it the string would
  // already end at ab and the case would prove nothing.
  cut.strVal = std::string("ab\0cd", 5);
  boolean.boolVal = -1;
  currency.cyVal = 12345;
  byte.bVal = 7;
  // VT_ARRAY is 8192 and VT_UI1 is 17, which makes the 8209 in the expected message.
  binary.bytes = {1, 2};
  const Case cases[] = {
      {"empty", Of(VT_EMPTY), ""},
      {"null", Of(VT_NULL), ""},
      {"Integer", i2, "-5"},
      {"Long", i4, "-70000"},
      {"Long, largest", i4max, "2147483647"},
      {"Single", r4, "0.500000"},
      {"Double", r8a, "2.500000"},
      {"Double, many digits", r8b, "1234567.891000"},
      {"Double, tiny negative", r8c, "-0.000000"},
      {"Date, rounded up to the second", date, "2001-09-05 14:03:08"},
      {"Date, midnight", midnight, "2000-01-01 00:00:00"},
      {"Text", text, "O'Neil 7"},
      {"Text, Chinese", chinese, "\xd6\xd0\xce\xc4"},
      {"Text that looks like an error", error, "Error!x"},
      {"Text up to its terminator", cut, "ab"},
      {"Yes/No", boolean, "Error!unknow olevarint data type 11"},
      {"Currency", currency, "Error!unknow olevarint data type 6"},
      {"Byte", byte, "Error!unknow olevarint data type 17"},
      {"OLE Object", binary, "Error!unknow olevarint data type 8209"},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldValueText(c.value), c.text) << c.what;
}

// The mark is the whole of Error! at position 0; a missing exclamation mark or a leading space is
// enough to lose it.
TEST(FieldValueText, ErrorTextsAreRecognisedByTheirStart) {
  EXPECT_TRUE(IsFieldValueError("Error!unknow olevarint data type 11"));
  EXPECT_TRUE(IsFieldValueError("Error!"));
  EXPECT_FALSE(IsFieldValueError("Error"));
  EXPECT_FALSE(IsFieldValueError(" Error!x"));
  EXPECT_FALSE(IsFieldValueError(""));
}

}  // namespace
}  // namespace travik
