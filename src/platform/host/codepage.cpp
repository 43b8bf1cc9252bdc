#include "platform/host/codepage.h"

#include <errno.h>
#include <iconv.h>

#include <utility>

namespace travik {
namespace {

// One iconv descriptor per direction and thread, opened on first use. CP936 is glibc's name
// for Microsoft's GBK table, which is what Windows hosts of the library speak.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

std::string Convert(const IconvHandle& handle, std::string_view text, const char* what) {
  if (IsAscii(text)) return std::string(text);
  if (handle.get() == reinterpret_cast<iconv_t>(-1))
    throw ConversionError(std::string("no converter for ") + what);
  iconv(handle.get(), nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  std::string out(text.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* outPtr = out.data();
  size_t outLeft = out.size();
  while (inLeft > 0) {
    size_t rc = iconv(handle.get(), &in, &inLeft, &outPtr, &outLeft);
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) {
      size_t used = static_cast<size_t>(outPtr - out.data());
      out.resize(out.size() * 2);
      outPtr = out.data() + used;
      outLeft = out.size() - used;
      continue;
    }
    size_t offset = text.size() - inLeft;
    throw ConversionError(std::string("text cannot be converted ") + what + " at byte " +
                          std::to_string(offset));
  }
  out.resize(static_cast<size_t>(outPtr - out.data()));
  return out;
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

std::string_view Cp936Prefix(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // In 936 a byte of 0x81 or above starts a two-byte character; walk from the start, since a
  // trail byte can look like either kind.
  size_t end = 0;
  while (end < text.size()) {
    size_t step = static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1;
    if (end + step > maxBytes) break;
    end += step;
  }
  return text.substr(0, end);
}

std::string Cp936ToUtf8(std::string_view text) {
  thread_local IconvHandle handle("UTF-8", "CP936");
  return Convert(handle, text, "from code page 936 to UTF-8");
}

std::string Utf8ToCp936(std::string_view text) {
  thread_local IconvHandle handle("CP936", "UTF-8");
  return Convert(handle, text, "from UTF-8 to code page 936");
}

}  // namespace travik
