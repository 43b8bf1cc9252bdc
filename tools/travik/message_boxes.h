// The library's message boxes at a terminal: an OK box becomes a line on standard error, a
// Yes/No question is asked at the terminal, or answered without asking.
#pragma once

#include "progress_display.h"

namespace travik::tool {

class MessageBoxes {
 public:
  // interactive: standard input and standard error are a terminal, so a question can be
  // asked. The bar of display is cleared before a box is shown.
  MessageBoxes(bool interactive, ProgressDisplay& display)
      : interactive_(interactive), display_(display) {}

  // The TravikMessageBoxHandler; context is the MessageBoxes.
  static int Show(void* context, const char* text936, unsigned type);

  // While the transfer file is being opened, --create answers the library's question whether
  // to create a missing file with Yes. Other questions are not touched by --create.
  void SetCreateAnswer(bool create) { create_ = create; }

 private:
  int Question(const std::string& text);

  bool interactive_;
  ProgressDisplay& display_;
  bool create_ = false;
};

}  // namespace travik::tool
