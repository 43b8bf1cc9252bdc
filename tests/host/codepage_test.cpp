#include "platform/host/codepage.h"

#include <gtest/gtest.h>

#include "platform/host/message_box.h"
#include "platform/host/text936.h"

namespace travik {
namespace {

// 中文 in code page 936.
const std::string kChinese936 = "\xD6\xD0\xCE\xC4";

TEST(Codepage, ConvertsBothWays) {
  EXPECT_EQ(Utf8ToCp936("中文"), kChinese936);
  EXPECT_EQ(Cp936ToUtf8(kChinese936), "中文");
  EXPECT_EQ(Utf8ToCp936("plain ascii"), "plain ascii");
  EXPECT_EQ(Cp936ToUtf8(""), "");
}

TEST(Codepage, RefusesWhatCannotBeConverted) {
  // A lone lead byte is no 936 text; an emoji has no 936 form. Neither is replaced silently.
  EXPECT_THROW(Cp936ToUtf8("ab\xD6"), ConversionError);
  EXPECT_THROW(Utf8ToCp936("\xF0\x9F\x98\x80"), ConversionError);
  EXPECT_THROW(Utf8ToCp936("\xFF\xFE"), ConversionError);
}

TEST(Codepage, PrefixNeverSplitsATwoByteCharacter) {
  struct Case {
    std::string text;
    size_t maxBytes;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abc", 2, "ab"},
      {"a" + kChinese936, 2, "a"},          // the first character's trail byte would not fit
      {"a" + kChinese936, 3, "a\xD6\xD0"},  // one whole character
      {kChinese936, 4, kChinese936},
      {kChinese936, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::string(Cp936Prefix(c.text, c.maxBytes)), c.expected) << c.maxBytes;
}

TEST(Messages, AreHandedOutAs936Bytes) {
  const Text936 noFile("没有该文件!");
  EXPECT_EQ(noFile.str(), "\xC3\xBB\xD3\xD0\xB8\xC3\xCE\xC4\xBC\xFE!");
  const Text936 format("服务器上没有表%s!");
  EXPECT_EQ(Format(format, "EMP"), Utf8ToCp936("服务器上没有表EMP!"));
  EXPECT_EQ(FormatV("%d-%s", 7, "x"), "7-x");
}

struct Seen {
  std::string text;
  unsigned type = 99;
};

int Record(void* context, const char* text, unsigned type) {
  auto* seen = static_cast<Seen*>(context);
  seen->text = text;
  seen->type = type;
  return type == MB_YESNO ? IDYES : IDOK;
}

TEST(MessageBox, GoesToTheHandlerOrAnswersSafely) {
  Seen seen;
  SetMessageBoxHandler(Record, &seen);
  EXPECT_EQ(AfxMessageBox(kChinese936, MB_YESNO, 0), IDYES);
  EXPECT_EQ(seen.text, kChinese936);
  EXPECT_EQ(seen.type, MB_YESNO);
  EXPECT_EQ(AfxMessageBox("ok?", MB_OK, 0), IDOK);
  EXPECT_EQ(seen.type, MB_OK);

  // Without a handler: the text goes to standard error as UTF-8, and a question is answered No.
  SetMessageBoxHandler(nullptr, &seen);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox(kChinese936, MB_YESNO, 0), IDNO);
  EXPECT_EQ(AfxMessageBox("fine", MB_OK, 0), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "中文\nfine\n");
}

}  // namespace
}  // namespace travik
