// The library's own messages are written in the source as UTF-8 literals and handed out as
// code page 936 bytes. Each message is a namespace-scope Text936, converted once when the
// library is loaded.
#pragma once

#include <string>
#include <type_traits>

namespace travik {

class Text936 {
 public:
  // utf8 must be a literal; a text that has no 936 form is kept as it is written (the tests
  // convert every message of the library, so that cannot ship).
  explicit Text936(const char* utf8);

  const std::string& str() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  operator const std::string&() const { return text_; }

 private:
  std::string text_;
};

// printf-style formatting into a std::string.
std::string FormatV(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A message with %s and %d conversions filled in. Its conversions are ASCII, so 936 arguments
// go in unchanged. Only C strings and numbers may be passed, as printf requires.
template <typename... Args>
std::string Format(const Text936& format, Args... args) {
  static_assert(((std::is_arithmetic_v<Args> || std::is_same_v<Args, const char*> ||
                  std::is_same_v<Args, char*>)&&...),
                "Format takes C strings and numbers");
  return FormatV(format.c_str(), args...);
}

}  // namespace travik
