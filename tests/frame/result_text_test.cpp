/*
 * Checks how the exported functions hand back their texts, and the helpers that prepare texts for
 * messages and SQL. Failures and answers are written to one global buffer, g_resultBuf, and
 * returned as a pointer to it, so the next such call overwrites them. Success is a separate
 * constant, kEmptyResult, which leaves the buffer alone. Several tests therefore compare addresses
 * as well as contents.
 */
#include "frame/result_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "frame/dao_error_text.h"
#include "frame/sql_text.h"
#include "platform/host/codepage.h"
#include "platform/host/message_box.h"
#include "travik.h"

namespace travik {
namespace {

TEST(ResultBuffer, KeepsAtMostOneByteLessThanItsSize) {
  ASSERT_NE(g_resultBuf, nullptr);
  struct Case {
    size_t length;
    size_t stored;
  } cases[] = {{0, 0}, {1, 1}, {102399, 102399}, {102400, 102399}, {150000, 102399}};
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    // Marks the start of the text, so that keeping the end of an overlong text instead of its
    // beginning would be noticed.
    if (c.length > 0) text[0] = 'a';
    SetResultText(text.c_str());
    EXPECT_EQ(std::strlen(g_resultBuf), c.stored) << c.length;
    EXPECT_EQ(std::string(g_resultBuf, c.stored), text.substr(0, c.stored));
    EXPECT_EQ(g_resultBuf[RESULT_BUF_SIZE - 1], '\0');
  }
}

TEST(ResultBuffer, AShortMessageAfterALongOneLeavesNoRemnant) {
  SetResultText(std::string(5000, 'L').c_str());
  SetResultText("short");
  EXPECT_STREQ(g_resultBuf, "short");
  // Looks at the whole rest of the buffer, since a string comparison stops at the first zero byte.
  // ASSERT ends the loop at the first stray byte.
  for (size_t i = 5; i < RESULT_BUF_SIZE; ++i) ASSERT_EQ(g_resultBuf[i], '\0') << i;
}

TEST(ResultText, EmptyTextIsTheConstantEmptyResult) {
  // For character pointers EXPECT_EQ compares addresses: the constant itself must come back, not
  // some other empty string.
  EXPECT_EQ(ResultText(""), kEmptyResult);
  EXPECT_EQ(ResultText("boom"), g_resultBuf);
  EXPECT_STREQ(g_resultBuf, "boom");
}

TEST(Exports, ASuccessAfterAFailureLeavesTheBufferAsItWas) {
  const char* failed = ConnectOracle("nobody", "wrong", "Driver={No Such Driver};Server=x;");
  ASSERT_EQ(failed, g_resultBuf);
  EXPECT_STREQ(failed, "Error connect oracle");
  const char* ok = DisConnectOracle();
  EXPECT_EQ(ok, kEmptyResult);
  // The pointer kept from the failure still reads the same, because the success in between wrote
  // nothing to the buffer.
  EXPECT_STREQ(g_resultBuf, "Error connect oracle");
}

TEST(Exports, CloseAndDisconnectSucceedWithNothingOpen) {
  EXPECT_EQ(CloseMdb(), kEmptyResult);
  EXPECT_EQ(CloseMdb(), kEmptyResult);
  EXPECT_EQ(DisConnectOracle(), kEmptyResult);
  EXPECT_EQ(DisConnectOracle(), kEmptyResult);
}

struct Boxes {
  std::vector<std::string> texts;
};

// Answers a yes/no question with No and other boxes with OK, so a test runs on without a user.
int RecordBox(void* context, const char* text, unsigned type) {
  static_cast<Boxes*>(context)->texts.push_back(text);
  return type == TRAVIK_MB_YESNO ? TRAVIK_IDNO : TRAVIK_IDOK;
}

TEST(Exports, ShowMeShowsItsTextAndAnswersItWithTheSuffix) {
  Boxes boxes;
  TravikSetMessageBoxHandler(RecordBox, &boxes);
  const std::string chinese = Utf8ToCp936("你好");
  struct Case {
    const char* text;
    std::string shown;
    std::string answer;
  } cases[] = {
      {"", "", " This a test"},
      {nullptr, "", " This a test"},
      {"hello", "hello", "hello This a test"},
      {chinese.c_str(), chinese, chinese + " This a test"},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that the count of exactly one box applies to a single call.
    boxes.texts.clear();
    const char* result = ShowMe(c.text);
    EXPECT_EQ(result, g_resultBuf);
    EXPECT_EQ(std::string(result), c.answer);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], c.shown);
  }
  TravikSetMessageBoxHandler(nullptr, nullptr);
}

TEST(DaoErrorText, KeepsAtMost255Bytes) {
  EXPECT_EQ(DaoErrorText(CDaoException("")), "");
  EXPECT_EQ(DaoErrorText(CDaoException("disk full")), "disk full");
  EXPECT_EQ(DaoErrorText(CDaoException(std::string(255, 'e'))), std::string(255, 'e'));
  // 300 bytes lose their last 45, while the 255 of the case above pass whole.
  EXPECT_EQ(DaoErrorText(CDaoException(std::string(300, 'e'))), std::string(255, 'e'));
}

TEST(SqlText, QuotesCaseAndIdentifiers) {
  EXPECT_EQ(DoubleQuotes("O'NEIL"), "O''NEIL");
  // Each quote is doubled on its own, so a pair that looks escaped already still becomes four.
  EXPECT_EQ(DoubleQuotes("''"), "''''");
  EXPECT_EQ(UpperCase936("emp_1"), "EMP_1");
  // The trail byte of 文 (0xCE 0xC4) must not be touched; a lower-case ASCII letter must be.
  const std::string mixed = Utf8ToCp936("表a");
  EXPECT_EQ(UpperCase936(mixed), Utf8ToCp936("表A"));
  EXPECT_EQ(UpperCase936("\x81\x61x"), "\x81\x61X");  // 0x61 is a trail byte here, not 'a'

  // The cases lie on both sides of each limit: 128 bytes pass and 129 do not, and a digit or
  // underscore is fine inside a name but not at its start. The last one is a lead byte without its
  // second half.
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"EMP", true},           {"E$1#_", true},       {Utf8ToCp936("表名1"), true},
      {"", false},             {"1EMP", false},       {"_EMP", false},
      {"T; DROP TABLE X", false}, {"A B", false},     {"O'NEIL", false},
      {"A.B", false},          {"A--", false},        {"\"A\"", false},
      {std::string(128, 'A'), true}, {std::string(129, 'A'), false}, {"\xD6", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainIdentifier(c.name), c.plain) << c.name;
}

}  // namespace
}  // namespace travik
