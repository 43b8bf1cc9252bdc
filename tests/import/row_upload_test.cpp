// The row upload: every source row into the server table, each by its own update.
#include "import/row_upload.h"
#include "frame/globals.h"
#include "import/import_fixture.h"
#include "platform/dao/dao.h"
#include "platform/host/progress.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Tests UploadRows, which copies the rows of a table in the transfer file into an existing server
// table, one update per row. Each test builds the source table, calls UploadRows with the source
// and server names, and reads the server rows back. The first failure ends the upload and its text
// is returned; rows written before it stay, and later ones are not tried. The last test watches
// the progress reports through a handler.
class RowUploadTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    // The limit of three characters gives the tests a simple way to make the server refuse a row.
    CreateServerTable("U", "CREATE TABLE U(ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(3))");
  }
  std::vector<std::string> Rows() {
    return Psql("select id, coalesce(name,'<null>') from u order by id");
  }
};

TEST_F(RowUploadTest, EveryRowEveryField) {
  MakeFileTable("U", {{"ID", dbMemo}, {"name", dbText}});
  // The Chinese text goes in as code page 936 and must come back as UTF-8. Its two characters fit
  // VARCHAR2(3), whose limit counts characters and not bytes here.
  AddFileRows("U", {{"1", "a"}, {"2", std::nullopt}, {"3", Cp936("中文")}});
  EXPECT_EQ(UploadRows("U", "U"), "");
  EXPECT_THAT(Rows(), ElementsAre("1|a", "2|<null>", "3|中文"));
}

TEST_F(RowUploadTest, ASourceWithoutRowsWritesNothing) {
  MakeFileTable("U", {{"ID", dbMemo}});
  EXPECT_EQ(UploadRows("U", "U"), "");
  EXPECT_THAT(Rows(), IsEmpty());
}

TEST_F(RowUploadTest, AValueWithoutTextFormStopsAtTheFirstRow) {
  MakeFileTable("U", {{"ID", dbMemo}, {"NAME", dbBoolean}});
  AddFileRows("U", {{"1", "-1"}, {"2", "0"}});
  // The error concerns the boolean NAME, yet no row with just the ID is left behind: a row is
  // written whole or not at all.
  EXPECT_EQ(UploadRows("U", "U"), "Error!unknow olevarint data type 11");
  EXPECT_THAT(Rows(), IsEmpty());
}

TEST_F(RowUploadTest, ATextThatLooksLikeAnErrorStopsTheUpload) {
  MakeFileTable("U", {{"ID", dbMemo}, {"NAME", dbMemo}});
  AddFileRows("U", {{"1", "a"}, {"2", "Error!x"}, {"3", "c"}});
  // Conversion errors are texts that begin with "Error!", as in the test above, so this value is
  // taken for one and returned as the result.
  EXPECT_EQ(UploadRows("U", "U"), "Error!x");
  EXPECT_THAT(Rows(), ElementsAre("1|a"));
}

TEST_F(RowUploadTest, AFailingRowKeepsTheRowsBeforeIt) {
  MakeFileTable("U", {{"ID", dbMemo}, {"NAME", dbMemo}});
  // The fifth name does not fit VARCHAR2(3).
  AddFileRows("U", {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "long"}, {"6", "f"}});
  // The server's refusal is passed on. Row 6 would fit, but it comes after the failure.
  EXPECT_THAT(UploadRows("U", "U"), HasSubstr("character varying(3)"));
  EXPECT_THAT(Rows(), ElementsAre("1|a", "2|b", "3|c", "4|d"));
}

TEST_F(RowUploadTest, ASecondRowWithTheSameKeyFailsTheFirstStays) {
  MakeFileTable("U", {{"ID", dbMemo}, {"NAME", dbMemo}});
  AddFileRows("U", {{"1", "a"}, {"1", "b"}});
  // u_pkey is the name PostgreSQL gives to a primary key declared without one.
  EXPECT_THAT(UploadRows("U", "U"), HasSubstr("u_pkey"));
  EXPECT_THAT(Rows(), ElementsAre("1|a"));
}

TEST_F(RowUploadTest, ServerTableOrColumnThatIsNotThere) {
  MakeFileTable("U", {{"ID", dbMemo}, {"EXTRA", dbMemo}});
  AddFileRows("U", {{"1", "x"}});
  EXPECT_EQ(UploadRows("U", "NOPE"), Cp936("上传时不能打开表NOPE"));
  // ID could be set, but EXTRA has no server column, so the new row is given up before its update.
  EXPECT_EQ(UploadRows("U", "U"), Cp936("不能设置字段的值"));
  EXPECT_THAT(Rows(), IsEmpty());
}

TEST_F(RowUploadTest, ALongColumnThatTheSourceLacksStaysEmpty) {
  CreateServerTable("L", "CREATE TABLE L(ID NUMBER(10), DATA LONG RAW)");
  MakeFileTable("L", {{"ID", dbMemo}});
  AddFileRows("L", {{"1"}, {"2"}});
  // The missing DATA is no error: the server's long column simply gets no value.
  EXPECT_EQ(UploadRows("L", "L"), "");
  EXPECT_THAT(Psql("select id, data is null from l order by id"), ElementsAre("1|t", "2|t"));
}

// NUMBER values go as text for the server to convert: nothing is cut or made up.
TEST_F(RowUploadTest, NumbersKeepTheirValue) {
  CreateServerTable("N", "CREATE TABLE N(NO NUMBER(5), AMOUNT NUMBER(10,2), BIG NUMBER)");
  MakeFileTable("N", {{"NO", dbMemo}, {"AMOUNT", dbMemo}, {"BIG", dbMemo}});
  // The numbers go beyond the machine types: 2147483648 is one above the largest 32-bit integer,
  // and 12345678901234567890 is too large for a signed 64-bit one. A double would lose digits of
  // BIG. The empty AMOUNT of row 2 arrives as a null, just like the real null of row 3.
  AddFileRows("N", {{"1", "3.75", "12345678901234567890"},
                    {"2", "", "-98765432109876543210.5"},
                    {"3", std::nullopt, "2147483648"},
                    {"4", "12abc", "1"},
                    {"5", "1", "1"}});
  std::string result = UploadRows("N", "N");
  // 12abc is no number: that row's update fails with the server's text, earlier rows stay.
  EXPECT_THAT(result, HasSubstr("12abc"));
  // Row 5 is valid but absent, because the upload ended at row 4.
  EXPECT_THAT(Psql("select no, coalesce(amount::text,'<null>'), big from n order by no"),
              ElementsAre("1|3.75|12345678901234567890", "2|<null>|-98765432109876543210.5",
                          "3|<null>|2147483648"));
}

}  // namespace
}  // namespace travik::test

namespace travik::test {
namespace {

struct ProgressCalls {
  std::vector<std::pair<long long, long long>> calls;  // (done, total)
};

// Has the form of a progress handler; the context is the ProgressCalls given at registration, and
// the text argument is ignored.
void RecordProgress(void* context, const char*, long long done, long long total) {
  static_cast<ProgressCalls*>(context)->calls.push_back({done, total});
}

TEST_F(RowUploadTest, ReportsProgressWithTheSourceRowCountAsTotal) {
  MakeFileTable("U", {{"ID", dbMemo}});
  std::vector<FileRow> rows;
  // 12000 is no multiple of 5000, so the final report can be told from the regular ones.
  for (int id = 1; id <= 12000; ++id) rows.push_back({std::to_string(id)});
  AddFileRows("U", rows);
  ProgressCalls progress;
  SetProgressHandler(RecordProgress, &progress);
  EXPECT_EQ(UploadRows("U", "U"), "");
  // The handler points to the local progress object and must be removed before that goes out of
  // scope.
  SetProgressHandler(nullptr, nullptr);
  // Reports come after 5000 and 10000 rows and once more at the end. The total is the full row
  // count from the first report on.
  EXPECT_THAT(progress.calls,
              ElementsAre(std::pair(5000LL, 12000LL), std::pair(10000LL, 12000LL),
                          std::pair(12000LL, 12000LL)));
}

}  // namespace
}  // namespace travik::test
