// AfxMessageBox for a library without a window: the box goes to the handler that the host
// installed (TravikSetMessageBoxHandler), or to standard error when there is none.
#pragma once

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

}  // namespace travik
