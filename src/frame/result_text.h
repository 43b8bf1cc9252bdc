// What every export returns: the constant empty text on success, otherwise the module's
// result buffer holding the message.
#pragma once

#include <cstddef>
#include <string>

namespace travik {

constexpr size_t RESULT_BUF_SIZE = 102400;

// The constant empty result. Nothing ever writes to it.
extern const char kEmptyResult[];

// The module's result buffer: RESULT_BUF_SIZE bytes from start-up to shutdown, or null when
// start-up could not allocate it.
extern char* g_resultBuf;

// Clears the whole buffer and copies text into it, keeping at most RESULT_BUF_SIZE - 1 bytes.
void SetResultText(const char* text);

// The export's answer for an internal step's text: the empty result for an empty text,
// otherwise the buffer after SetResultText.
const char* ResultText(const std::string& text);

}  // namespace travik
