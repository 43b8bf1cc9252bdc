#pragma once

#include <string>

namespace travik {

// Shows text in an OK box and answers it followed by " This a test".
std::string ShowMe(const std::string& text);

}  // namespace travik
