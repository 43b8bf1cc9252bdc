/*
 * Converts text between code page 936 and the locale's encoding through iconv, with a new
 * Converter for each call. The two directions treat a bad character differently: ToCp936 gives up
 * and returns nothing, while FromCp936 writes an escape and goes on behind it.
 */
#include "terminal_text.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace travik::tool {
namespace {

// One iconv descriptor, closed by its owner.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  // iconv_open reports failure as -1 cast to the descriptor type, not as null.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much of *in as it can into out; returns false when it stops at a byte
  // sequence that it cannot convert (*in then points at it).
  bool Convert(std::string_view* in, std::string* out) {
    char* source = const_cast<char*>(in->data());
    size_t sourceLeft = in->size();
    char buffer[4096];
    bool clean = true;
    while (sourceLeft > 0) {
      char* target = buffer;
      size_t targetLeft = sizeof buffer;
      size_t rc = iconv(cd_, &source, &sourceLeft, &target, &targetLeft);
      // Appended before the error check, so that the text converted ahead of a bad byte is kept.
      out->append(buffer, static_cast<size_t>(target - buffer));
      // E2BIG only means that the buffer is full, and the loop goes on with it emptied. Other
      // errors, such as a character cut off at the end, stop the conversion.
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
        clean = false;
        break;
      }
    }
    *in = std::string_view(source, sourceLeft);
    return clean;
  }

 private:
  iconv_t cd_;
};

std::string DetectEncoding() {
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
      std::strcmp(codeset, "ASCII") == 0)
    return "UTF-8";
  return codeset;
}

}  // namespace

const std::string& TerminalEncoding() {
  // Detected once, at the first call, so the program must have set its locale before then.
  static const std::string encoding = DetectEncoding();
  return encoding;
}

std::optional<std::string> ToCp936(std::string_view terminalText) {
  Converter converter("CP936", TerminalEncoding().c_str());
  if (!converter.ok()) return std::nullopt;
  std::string out;
  if (!converter.Convert(&terminalText, &out)) return std::nullopt;
  return out;
}

std::string FromCp936(std::string_view text936) {
  Converter converter(TerminalEncoding().c_str(), "CP936");
  std::string out;
  if (!converter.ok()) {
    out.assign(text936);
    return out;
  }
  // A false return leaves at least one byte, so text936[0] exists, and dropping that byte lets the
  // loop end. A stray byte FF comes out as \xFF.
  while (!converter.Convert(&text936, &out)) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(text936[0]));
    out += escape;
    text936.remove_prefix(1);
  }
  return out;
}

}  // namespace travik::tool
