// The library's C interface. Each export runs its step under the common discipline of
// RunExport and returns the empty result or the result buffer.
#define TRAVIK_BUILDING 1  // the Windows build exports rather than imports
#include "travik.h"

#include "export/export_table.h"
#include "frame/export_call.h"
#include "frame/library_locale.h"
#include "frame/oracle_connection.h"
#include "frame/show_me.h"
#include "import/import_table.h"
#include "mdb/transfer_file.h"
#include "platform/host/message_box.h"
#include "platform/host/progress.h"

namespace {

// The host's handlers run under the host's own locale, as they would outside the library
// (a terminal's text conversion, for instance, reads it).
struct HostBox {
  TravikMessageBoxHandler handler = nullptr;
  void* context = nullptr;
} g_hostBox;
struct HostProgress {
  TravikProgressHandler handler = nullptr;
  void* context = nullptr;
} g_hostProgress;

int BoxUnderHostLocale(void*, const char* text, unsigned type) {
  travik::HostLocaleScope hostLocale;
  return g_hostBox.handler ? g_hostBox.handler(g_hostBox.context, text, type) : TRAVIK_IDOK;
}

void ProgressUnderHostLocale(void*, const char* table, long long done, long long total) {
  travik::HostLocaleScope hostLocale;
  if (g_hostProgress.handler) g_hostProgress.handler(g_hostProgress.context, table, done, total);
}

}  // namespace

using travik::Arg;
using travik::RunExport;
using travik::Writes;

extern "C" {

const char* TRAVIK_CALL OpenMdb(const char* path) {
  // OpenMdb closes and opens the file itself, so it runs outside a write scope.
  return RunExport("OpenMdb", Writes::kNo, [&] { return travik::OpenMdb(Arg(path)); });
}

const char* TRAVIK_CALL CloseMdb(void) {
  return RunExport("CloseMdb", Writes::kNo, [] {
    travik::CloseMdb();
    return std::string();
  });
}

const char* TRAVIK_CALL ConnectOracle(const char* user, const char* password,
                                      const char* database) {
  return RunExport("ConnectOracle", Writes::kNo, [&] {
    return travik::ConnectOracle(user ? user : "", password ? password : "",
                                 database ? database : "");
  });
}

const char* TRAVIK_CALL DisConnectOracle(void) {
  return RunExport("DisConnectOracle", Writes::kNo, [] {
    travik::DisConnectOracle();
    return std::string();
  });
}

const char* TRAVIK_CALL ExportTable(const char* table, const char* condition) {
  return RunExport("ExportTable", Writes::kYes,
                   [&] { return travik::ExportTable(Arg(table), Arg(condition)); });
}

const char* TRAVIK_CALL ImportTable(const char* source, const char* destination,
                                    const char* keyName, int unused) {
  return RunExport("ImportTable", Writes::kYes, [&] {
    return travik::ImportTable(Arg(source), Arg(destination), Arg(keyName), unused);
  });
}

const char* TRAVIK_CALL ImportAll(int unused) {
  return RunExport("ImportAll", Writes::kYes, [&] { return travik::ImportAll(unused); });
}

// The list always comes back in the result buffer, an empty list as an empty text there.
const char* TRAVIK_CALL GetTableNameofMdb(void) {
  const char* result = RunExport("GetTableNameofMdb", Writes::kNo, [] {
    std::string list = travik::GetTableNameofMdb();
    travik::SetResultText(list.c_str());
    return list;
  });
  return result == travik::kEmptyResult ? travik::g_resultBuf : result;
}

// ShowMe never returns the empty result.
const char* TRAVIK_CALL ShowMe(const char* text) {
  return RunExport("ShowMe", Writes::kNo, [&] { return travik::ShowMe(Arg(text)); });
}

void TRAVIK_CALL TravikSetMessageBoxHandler(TravikMessageBoxHandler handler, void* context) {
  g_hostBox = {handler, context};
  if (handler)
    travik::SetMessageBoxHandler(BoxUnderHostLocale, nullptr);
  else
    travik::SetMessageBoxHandler(nullptr, nullptr);
}

void TRAVIK_CALL TravikSetProgressHandler(TravikProgressHandler handler, void* context) {
  g_hostProgress = {handler, context};
  if (handler)
    travik::SetProgressHandler(ProgressUnderHostLocale, nullptr);
  else
    travik::SetProgressHandler(nullptr, nullptr);
}

}  // extern "C"
