/*
 * Turns UTF-8 literals into stored code page 936 text, and fills in printf-style messages by
 * measuring first and writing second.
 */
#include "platform/host/text936.h"

#include <cstdarg>
#include <cstdio>

#include "platform/host/codepage.h"

namespace travik {
namespace {

std::string VFormat(const char* format, va_list args) {
  // The measuring call uses up the va_list it is given, so it gets a copy and args stays fresh for
  // the second pass.
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (needed <= 0) return std::string();
  std::string out(static_cast<size_t>(needed), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string ConvertOrKeep(const char* utf8) {
  try {
    return Utf8ToCp936(utf8);
  } catch (const ConversionError&) {
    return utf8;
  }
}

}  // namespace

Text936::Text936(const char* utf8) : text_(ConvertOrKeep(utf8)) {}

std::string FormatV(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = VFormat(format, args);
  va_end(args);
  return out;
}

}  // namespace travik
