#pragma once

#include <string>

#include "platform/dao/dao.h"

namespace travik {

// The message of a caught transfer-file exception: at most 255 bytes, possibly empty.
std::string DaoErrorText(const CDaoException& exception);

}  // namespace travik
