#include "frame/transfer_app.h"

#include <cstdlib>

#include "frame/globals.h"
#include "frame/result_text.h"
#include "platform/host/message_box.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

const Text936 kInitError("Init Error!");
const Text936 kAllocFailed("分配%d字节内存失败");

std::string g_startupFailure;
bool g_started = false;

}  // namespace

// Constructed in this order at load and destroyed in the reverse order at unload.
ODatabase g_oraDb;
CDaoDatabase g_mdb;
CTransferApp theApp;

bool CTransferApp::InitInstance() {
  if (OStartup(1) == 0) {
    g_startupFailure = kInitError.str();
    AfxMessageBox(g_startupFailure, MB_OK, 0);
    return false;
  }
  g_resultBuf = static_cast<char*>(std::calloc(RESULT_BUF_SIZE, 1));
  if (g_resultBuf == nullptr) {
    g_startupFailure = Format(kAllocFailed, static_cast<int>(RESULT_BUF_SIZE));
    AfxMessageBox(g_startupFailure, MB_OK, 0);
    return false;
  }
  return true;
}

int CTransferApp::ExitInstance() {
  std::free(g_resultBuf);
  g_resultBuf = nullptr;
  OShutdown();
  return 0;
}

const std::string* StartupFailure() { return g_started ? nullptr : &g_startupFailure; }

namespace {

// Loading the library runs InitInstance once; unloading runs ExitInstance, before the
// destructors of theApp, g_mdb and g_oraDb (they were constructed before this object). As
// on Windows, ExitInstance also runs after a failed InitInstance.
struct ModuleLifetime {
  ModuleLifetime() { g_started = theApp.InitInstance(); }
  ~ModuleLifetime() { theApp.ExitInstance(); }
};

ModuleLifetime g_lifetime;

}  // namespace

}  // namespace travik
