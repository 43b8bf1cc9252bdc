/*
 * Shows the library's boxes on standard error and returns the button pressed, with --create taking
 * precedence over asking and No standing in when there is no terminal.
 */
#include "message_boxes.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "terminal_text.h"
#include "travik.h"

namespace travik::tool {

int MessageBoxes::Show(void* context, const char* text936, unsigned type) {
  auto* self = static_cast<MessageBoxes*>(context);
  // The progress bar shares standard error, so it is cleared before any text is written.
  self->display_.ClearBar();
  const std::string text = FromCp936(text936 ? text936 : "");
  if (type != TRAVIK_MB_YESNO) {
    std::fprintf(stderr, "travik: %s\n", text.c_str());
    std::fflush(stderr);
    return TRAVIK_IDOK;
  }
  return self->Question(text);
}

int MessageBoxes::Question(const std::string& text) {
  if (create_) {
    std::fprintf(stderr, "travik: %s? yes (--create)\n", text.c_str());
    return TRAVIK_IDYES;
  }
  if (!interactive_) {
    std::fprintf(stderr, "travik: %s? no (not at a terminal; --create answers yes)\n",
                 text.c_str());
    return TRAVIK_IDNO;
  }
  std::fprintf(stderr, "%s? [y/N] ", text.c_str());
  std::fflush(stderr);
  std::string answer;
  // End of input counts as No; the newline ends the prompt's line, as no Enter was typed.
  if (!std::getline(std::cin, answer)) {
    std::fputc('\n', stderr);
    return TRAVIK_IDNO;
  }
  // Only these exact answers mean Yes; an empty line or " y" is No.
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES" ||
                 answer == "是"
             ? TRAVIK_IDYES
             : TRAVIK_IDNO;
}

}  // namespace travik::tool
