// AfxMessageBox for a library without a window: the box goes to the handler that the host
// installed (TravikSetMessageBoxHandler), or to standard error when there is none.
#pragma once

#include <functional>
#include <string>

namespace travik {

constexpr unsigned MB_OK = 0;
constexpr unsigned MB_YESNO = 4;
constexpr int IDOK = 1;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxHandler = int (*)(void* context, const char* text, unsigned type);

void SetMessageBoxHandler(MessageBoxHandler handler, void* context);

// Shows text (code page 936) and returns the answer. Without a handler the text is written to
// standard error as UTF-8; an OK box answers IDOK and a Yes/No question IDNO, so that an
// unattended host never gets what it did not ask for.
int AfxMessageBox(const std::string& text, unsigned type = MB_OK, unsigned helpId = 0);

// While one lives, its action runs before every box is shown: a long call that holds work in
// memory (rows queued for the server) writes it first, so that the work done before the box is
// kept whatever happens while the box is up (the user may leave it open, the host may drop the
// connection). The previous one, if any, is restored at its end.
class BeforeMessageBox {
 public:
  explicit BeforeMessageBox(std::function<void()> action);
  ~BeforeMessageBox();
  BeforeMessageBox(const BeforeMessageBox&) = delete;
  BeforeMessageBox& operator=(const BeforeMessageBox&) = delete;

 private:
  std::function<void()> action_;
  BeforeMessageBox* previous_;
  friend int AfxMessageBox(const std::string&, unsigned, unsigned);
};

}  // namespace travik
