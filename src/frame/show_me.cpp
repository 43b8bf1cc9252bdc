/*
 * Shows a text in a message box and returns it with a fixed suffix.
 */
#include "frame/show_me.h"

#include "platform/host/message_box.h"

namespace travik {

std::string ShowMe(const std::string& text) {
  std::string shown = text;
  AfxMessageBox(shown, MB_OK, 0);
  shown += " This a test";
  return shown;
}

}  // namespace travik
