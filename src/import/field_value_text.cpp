#include "import/field_value_text.h"

#include <cstring>

#include "platform/host/text936.h"

namespace travik {
namespace {

constexpr const char* kNoTextForm = "Error!unknow olevarint data type %d";
constexpr const char kErrorMark[] = "Error!";

}  // namespace

std::string DateTimeText(const COleVariant& value) {
  COleDateTime date(value.date);
  return FormatV("%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                 date.GetHour(), date.GetMinute(), date.GetSecond());
}

std::string FieldValueText(const COleVariant& value) {
  switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return std::string();
    case VT_I2:
      return FormatV("%d", static_cast<int>(value.iVal));
    case VT_I4:
      return FormatV("%d", static_cast<int>(value.lVal));
    case VT_R4:
      return FormatV("%f", static_cast<double>(value.fltVal));
    case VT_R8:
      return FormatV("%f", value.dblVal);
    case VT_DATE:
      return DateTimeText(value);
    case VT_BSTR:
      // The text up to its terminator, as a C string would carry it.
      return std::string(value.strVal.c_str());
    default:
      // Currency, Yes/No, Byte, binary and whatever else has no text form the server takes.
      return FormatV(kNoTextForm, static_cast<int>(static_cast<unsigned short>(value.vt)));
  }
}

bool IsFieldValueError(const std::string& text) {
  return text.compare(0, std::strlen(kErrorMark), kErrorMark) == 0;
}

}  // namespace travik
