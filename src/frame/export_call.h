// The discipline every export follows: the module-state step, the library's own C locale
// (frame/library_locale.h), the start-up check, one transfer-file write scope for calls that
// write, and nothing thrown across the C boundary.
#pragma once

#include <exception>
#include <new>
#include <string>

#include "frame/dao_error_text.h"
#include "frame/globals.h"
#include "frame/library_locale.h"
#include "frame/result_text.h"
#include "frame/transfer_app.h"
#include "platform/host/codepage.h"
#include "platform/host/module_state.h"

namespace travik {

// A C argument as text: a null pointer is the empty text.
inline std::string Arg(const char* text) { return text ? std::string(text) : std::string(); }

// Makes one exported call one transaction on the transfer file. Commit reports a failure to
// write by throwing CDaoException; the destructor only ends a scope that Commit did not.
class MdbWriteScope {
 public:
  MdbWriteScope() : active_(g_mdb.IsOpen()) {
    if (active_) g_mdb.BeginTrans();
  }
  ~MdbWriteScope() {
    if (!active_) return;
    try {
      if (g_mdb.IsOpen()) g_mdb.CommitTrans();
    } catch (...) {
    }
  }
  MdbWriteScope(const MdbWriteScope&) = delete;
  MdbWriteScope& operator=(const MdbWriteScope&) = delete;
  void Commit() {
    if (!active_) return;
    active_ = false;
    if (g_mdb.IsOpen()) g_mdb.CommitTrans();
  }

 private:
  bool active_;
};

// Text for whatever escaped a step. The stand-ins' exceptions are caught where they arise;
// this is the last net, so that the host always gets a message.
std::string EscapedErrorText(const char* exportName);

enum class Writes { kNo, kYes };

// Runs body (returning the step's text: empty on success) under the discipline and returns the
// export's result.
template <typename Body>
const char* RunExport(const char* exportName, Writes writes, Body body) noexcept {
  ModuleStateGuard moduleState;
  LibraryLocaleGuard locale;
  if (const std::string* failure = StartupFailure()) return failure->c_str();
  std::string text;
  try {
    if (writes == Writes::kYes) {
      MdbWriteScope scope;
      text = body();
      try {
        scope.Commit();
      } catch (const CDaoException& e) {
        text += DaoErrorText(e);
      }
    } else {
      text = body();
    }
  } catch (...) {
    try {
      text = EscapedErrorText(exportName);
    } catch (...) {
      SetResultText("out of memory");
      return g_resultBuf;
    }
  }
  return ResultText(text);
}

}  // namespace travik
