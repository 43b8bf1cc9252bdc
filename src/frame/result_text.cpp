#include "frame/result_text.h"

#include <cstring>

namespace travik {

const char kEmptyResult[] = "";
char* g_resultBuf = nullptr;

void SetResultText(const char* text) {
  if (g_resultBuf == nullptr) return;
  std::memset(g_resultBuf, 0, RESULT_BUF_SIZE);
  if (text == nullptr) return;
  // The cut counts bytes, as the hosts expect: a message of 102400 bytes or more keeps its
  // first 102399, and the last byte of the block stays zero.
  size_t length = std::strlen(text);
  if (length < RESULT_BUF_SIZE)
    std::memcpy(g_resultBuf, text, length + 1);
  else
    std::memcpy(g_resultBuf, text, RESULT_BUF_SIZE - 1);
}

const char* ResultText(const std::string& text) {
  if (text.empty()) return kEmptyResult;
  SetResultText(text.c_str());
  return g_resultBuf;
}

}  // namespace travik
