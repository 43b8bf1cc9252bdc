// The text form of a field value read from the transfer file: what the import sends to the
// server for it.
#pragma once

#include <string>

#include "platform/dao/dao.h"

namespace travik {

// Every value the import can carry, as text: integers in decimal, floating values in fixed
// notation with six decimals, dates as YYYY-MM-DD HH:MI:SS, text as it is; null as the empty
// text. A type without a text form gives "Error!unknow olevarint data type N".
std::string FieldValueText(const COleVariant& value);

// A VT_DATE value as YYYY-MM-DD HH:MI:SS, rounded to the nearest second.
std::string DateTimeText(const COleVariant& value);

// True when text is FieldValueText's answer for a value that has no text form.
bool IsFieldValueError(const std::string& text);

}  // namespace travik
