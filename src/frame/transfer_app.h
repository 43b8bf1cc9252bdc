// The application object: starts the library when it is loaded and shuts it down when it is
// unloaded.
#pragma once

#include <string>

namespace travik {

class CTransferApp {
 public:
  CTransferApp() = default;
  // Starts the server client and allocates the result buffer. False when either fails; the
  // reason has then been shown in a message box and is kept as the start-up failure.
  bool InitInstance();
  // Frees the result buffer and shuts the server client down.
  int ExitInstance();
};

extern CTransferApp theApp;

// The message of a failed start-up, or null when the library started. Every export answers
// with it instead of working.
const std::string* StartupFailure();

}  // namespace travik
