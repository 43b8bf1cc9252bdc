// One run of the library as this tool drives it: the hooks installed, the server connection
// and the transfer file opened, and everything closed again when the session ends.
#pragma once

#include <string>

#include "message_boxes.h"
#include "progress_display.h"

namespace travik::tool {

class LibrarySession {
 public:
  LibrarySession(bool interactive, bool progressBar);
  ~LibrarySession();
  LibrarySession(const LibrarySession&) = delete;
  LibrarySession& operator=(const LibrarySession&) = delete;

  // Each returns true on success; on failure the library's message is on standard error.
  // All texts are code page 936.
  bool Connect(const std::string& user, const std::string& password, const std::string& server);
  bool OpenFile(const std::string& path, bool create);

  // Writes "travik: what: message" for a failure the library reported (message in 936).
  void ReportFailure(const std::string& what, const char* message936);

  ProgressDisplay& display() { return display_; }

 private:
  ProgressDisplay display_;
  MessageBoxes boxes_;
  bool connected_ = false;
  bool fileOpen_ = false;
};

}  // namespace travik::tool
