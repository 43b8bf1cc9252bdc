/*
 * Turns the exception currently being handled into one message that names the export.
 */
#include "frame/export_call.h"

#include "platform/host/text936.h"

namespace travik {
namespace {
const Text936 kEscaped("%s 失败：%s");
const Text936 kOutOfMemory("内存不足");
const Text936 kUnknown("未知错误");
}  // namespace

std::string EscapedErrorText(const char* exportName) {
  try {
    // Rethrows the exception in flight to sort it by type, so this must be called while one is
    // being handled; with none active, throw ends the process.
    throw;
  } catch (const CDaoException& e) {
    return Format(kEscaped, exportName, DaoErrorText(e).c_str());
  } catch (const OException& e) {
    std::string what = std::string(e.GetFailedMethodName()) + e.GetErrorText();
    return Format(kEscaped, exportName, what.c_str());
  } catch (const ConversionError& e) {
    return Format(kEscaped, exportName, e.what());
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it.
    return Format(kEscaped, exportName, kOutOfMemory.c_str());
  } catch (const std::exception& e) {
    return Format(kEscaped, exportName, e.what());
  } catch (...) {
    return Format(kEscaped, exportName, kUnknown.c_str());
  }
}

}  // namespace travik
