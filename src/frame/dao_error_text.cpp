/*
 * Copies a DAO exception's message through a fixed buffer that starts out empty.
 */
#include "frame/dao_error_text.h"

namespace travik {

std::string DaoErrorText(const CDaoException& exception) {
  char buffer[256] = {};
  exception.GetErrorMessage(buffer, sizeof buffer, nullptr);
  return std::string(buffer);
}

}  // namespace travik
