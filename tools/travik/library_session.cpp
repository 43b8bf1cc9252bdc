#include "library_session.h"

#include <cstdio>

#include "terminal_text.h"
#include "travik.h"

namespace travik::tool {

LibrarySession::LibrarySession(bool interactive, bool progressBar)
    : display_(progressBar, stderr), boxes_(interactive, display_) {
  TravikSetMessageBoxHandler(&MessageBoxes::Show, &boxes_);
  TravikSetProgressHandler(&ProgressDisplay::Report, &display_);
}

LibrarySession::~LibrarySession() {
  if (fileOpen_) CloseMdb();
  if (connected_) DisConnectOracle();
  TravikSetProgressHandler(nullptr, nullptr);
  TravikSetMessageBoxHandler(nullptr, nullptr);
}

bool LibrarySession::Connect(const std::string& user, const std::string& password,
                             const std::string& server) {
  const char* result = ConnectOracle(user.c_str(), password.c_str(), server.c_str());
  if (*result != '\0') {
    // The library's text says only that the connection failed; the server's answer and the
    // credentials are never part of it.
    ReportFailure("connect", result);
    return false;
  }
  connected_ = true;
  return true;
}

bool LibrarySession::OpenFile(const std::string& path, bool create) {
  boxes_.SetCreateAnswer(create);
  const char* result = OpenMdb(path.c_str());
  boxes_.SetCreateAnswer(false);
  // A file whose bookkeeping tables could not be made stays open: close it in any case.
  fileOpen_ = true;
  if (*result != '\0') {
    ReportFailure("open " + FromCp936(path), result);
    return false;
  }
  return true;
}

void LibrarySession::ReportFailure(const std::string& what, const char* message936) {
  display_.ClearBar();
  std::fprintf(stderr, "travik: %s: %s\n", what.c_str(), FromCp936(message936).c_str());
  std::fflush(stderr);
}

}  // namespace travik::tool
