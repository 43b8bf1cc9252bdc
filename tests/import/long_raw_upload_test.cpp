// Long values rebuilt from their hexadecimal pieces and appended to the new server row.
#include "import/long_raw_upload.h"
#include "frame/globals.h"
#include "import/import_fixture.h"
#include "import/row_upload.h"
#include "platform/dao/dao.h"
#include "platform/host/message_box.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Tests the rebuilding of long binary values, from a single pair of digits up to whole uploads. A
// source row holds only an id in its long column; the value lies in longinfo as numbered pieces of
// hexadecimal text under that id. UploadRows collects the pieces by their order number, decodes
// them and stores the bytes with the new server row. Bad digits are reported in message boxes
// without stopping the upload, while pieces that cannot be read end it before the row is written.
TEST(HexPairToByte, DigitsOfEitherCaseAndBadOnes) {
  struct Case {
    std::string pair;
    unsigned char byte;
    std::vector<std::string> boxes;
  };
  const std::string decode = Cp936("解码出错!");
  const std::string encode = Cp936("编码出错!");
  // A bad digit is skipped without shifting, so "1g" gives 0x01 and not 0x10, and it shows one box
  // of its own. A text that is not two characters long gives 0x30 and a different message. The
  // pair with the zero character needs its explicit length of 2, or it would shrink to "c" and
  // test the wrong length instead.
  const Case cases[] = {
      {"0a", 0x0A, {}},
      {"ff", 0xFF, {}},
      {"A0", 0xA0, {}},
      {"7F", 0x7F, {}},
      {"00", 0x00, {}},
      {"1g", 0x01, {decode}},
      {"g1", 0x01, {decode}},
      {"zz", 0x00, {decode, decode}},
      {std::string("c\0", 2), 0x0C, {decode}},
      {"a", 0x30, {encode}},
      {"abc", 0x30, {encode}},
      {"", 0x30, {encode}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> boxes;
    // The lambda captures nothing so that it can serve as a plain function pointer; the vector
    // reaches it through the context argument.
    SetMessageBoxHandler(
        [](void* context, const char* text, unsigned) {
          static_cast<std::vector<std::string>*>(context)->push_back(text);
          return IDOK;
        },
        &boxes);
    EXPECT_EQ(HexPairToByte(c.pair), c.byte) << c.pair;
    EXPECT_EQ(boxes, c.boxes) << c.pair;
    // The handler holds the address of boxes, which ends with this round, so it has to be removed
    // first.
    SetMessageBoxHandler(nullptr, nullptr);
  }
}

class LongRawUploadTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    CreateServerTable("L", "CREATE TABLE L(ID NUMBER(10), DATA LONG RAW)");
    // The column is "data" here and DATA on the server, so the upload must match names without
    // regard to case.
    MakeFileTable("L", {{"ID", dbMemo}, {"data", dbText}});
  }
  // The server's values, id and hexadecimal bytes (or <null>), in id order.
  std::vector<std::string> Values() {
    return Psql("select id, coalesce(encode(data,'hex'),'<null>') from l order by id");
  }
  // Yields two digits per byte. The step of 7 runs through all 256 byte values before it repeats;
  // with seed 3 the text starts 030a11.
  static std::string Hex(size_t bytes, int seed) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < bytes; ++i) {
      unsigned b = (i * 7 + seed) & 0xFF;
      hex += digits[b >> 4];
      hex += digits[b & 15];
    }
    return hex;
  }
};

TEST_F(LongRawUploadTest, PiecesInOrderUnderTheirIdOnly) {
  // 1200 bytes are 2400 digits, cut below into pieces of 1000, 1000 and 400.
  const std::string all = Hex(1200, 3);
  // Filed out of order, and beside pieces of other ids.
  AddPiece(5, 2, all.substr(2000));
  AddPiece(5, 0, all.substr(0, 1000));
  AddPiece(4, 0, "eeee");
  AddPiece(5, 1, all.substr(1000, 1000));
  AddPiece(6, 0, "dddd");
  AddPiece(7, 0, "0aFF");
  // The blanks around 5 do not matter. A null, the non-number x9 and the id 99, which has no
  // pieces, each give a row with a null value and no error.
  AddFileRows("L", {{"1", " 5 "}, {"2", "7"}, {"3", std::nullopt}, {"4", "x9"}, {"5", "99"}});
  EXPECT_EQ(UploadRows("L", "L"), "");
  EXPECT_THAT(Values(), ElementsAre("1|" + all, "2|0aff", "3|<null>", "4|<null>", "5|<null>"));
  EXPECT_THAT(boxes_, IsEmpty());
}

TEST_F(LongRawUploadTest, BadDigitsShowTheirBoxesAndTheUploadGoesOn) {
  AddPiece(1, 0, "1gg1zz");
  AddPiece(2, 0, "abc");
  AddFileRows("L", {{"1", "1"}, {"2", "2"}});
  EXPECT_EQ(UploadRows("L", "L"), "");
  // The pairs 1g, g1 and zz give 01, 01 and 00 with four boxes. In "abc" the lone c adds the fifth
  // box but no byte.
  EXPECT_THAT(Values(), ElementsAre("1|010100", "2|ab"));
  const std::string decode = Cp936("解码出错!");
  EXPECT_THAT(boxes_, ElementsAre(decode, decode, decode, decode, decode));
}

TEST_F(LongRawUploadTest, APieceLongerThanAChunkIsDecodedWhole) {
  const std::string big = Hex(1501, 9);
  AddPiece(1, 0, big);
  // The short second piece shows that decoding resumes at the right place after the 3002 digits of
  // the first.
  AddPiece(1, 1, "ab");
  AddFileRows("L", {{"1", "1"}});
  EXPECT_EQ(UploadRows("L", "L"), "");
  EXPECT_THAT(Values(), ElementsAre("1|" + big + "ab"));
}

TEST_F(LongRawUploadTest, PiecesThatCannotBeReadWriteNoRow) {
  AddPiece(1, 0, "0102");
  AddPiece(2, 0, "0a0b");
  // A piece that has no 936 form cannot be read; it follows a good piece of the same value.
  FileSql("insert into longinfo values(2, 1, char(128512))");
  AddFileRows("L", {{"1", "1"}, {"2", "2"}, {"3", std::nullopt}});
  std::string result = UploadRows("L", "L");
  EXPECT_THAT(result,
              StartsWith(Cp936("读取表L的长字段DATA的分段(longid=2)时出错，该行没有写入:")));
  // The good first piece of id 2 must not be stored as a shortened value. Row 3 needs no pieces
  // but is not tried, because the upload has ended.
  EXPECT_THAT(Values(), ElementsAre("1|0102"));
}

TEST_F(LongRawUploadTest, AMissingPieceTableWritesNoRow) {
  AddFileRows("L", {{"1", "1"}});
  g_mdb.DeleteTableDef("longinfo");
  EXPECT_THAT(UploadRows("L", "L"),
              StartsWith(Cp936("读取表L的长字段DATA的分段(longid=1)时出错，该行没有写入:")));
  EXPECT_THAT(Values(), IsEmpty());
}

}  // namespace
}  // namespace travik::test
