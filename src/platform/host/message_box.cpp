/*
 * Passes a message to the installed handler, or to stderr when there is none, after running the
 * action of the innermost living BeforeMessageBox. The handler, its context and that chain are
 * globals without a lock.
 */
#include "platform/host/message_box.h"

#include <cstdio>

#include "platform/host/codepage.h"

namespace travik {
namespace {

MessageBoxHandler g_handler = nullptr;
void* g_context = nullptr;
BeforeMessageBox* g_before = nullptr;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler, void* context) {
  g_handler = handler;
  g_context = handler ? context : nullptr;
}

BeforeMessageBox::BeforeMessageBox(std::function<void()> action)
    : action_(std::move(action)), previous_(g_before) {
  g_before = this;
}

// These objects must end in reverse order of creation, or g_before would point to a dead one.
BeforeMessageBox::~BeforeMessageBox() {
  g_before = previous_;
}

int AfxMessageBox(const std::string& text, unsigned type, unsigned /*helpId*/) {
  if (g_before != nullptr && g_before->action_) g_before->action_();
  if (g_handler) return g_handler(g_context, text.c_str(), type);
  std::string shown;
  try {
    shown = Cp936ToUtf8(text);
  } catch (const ConversionError&) {
    shown = text;  // show the bytes as they are rather than nothing
  }
  std::fprintf(stderr, "%s\n", shown.c_str());
  // Nobody can answer here, so a yes/no question counts as no.
  return type == MB_YESNO ? IDNO : IDOK;
}

}  // namespace travik
