// The upload in batches: whatever the batch, a failing row ends the upload as if every row had
// gone by an update of its own.
#include <gmock/gmock.h>

#include "frame/globals.h"
#include "import/import_fixture.h"
#include "import/key_conflicts.h"
#include "import/row_upload.h"
#include "platform/dao/dao.h"
#include "platform/host/message_box.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;

class BatchedUploadTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    CreateServerTable("BU", "CREATE TABLE BU(ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(3))");
    MakeFileTable("BU", {{"ID", dbMemo}, {"NAME", dbMemo}});
  }
  // Source rows 1..count named "n"; ids 1..count in order.
  void SourceRows(int count) {
    FileSql(
        "insert into BU(ID, NAME) with recursive s(i) as (select 1 union all select i + 1 "
        "from s where i < " +
        std::to_string(count) + ") select i, 'n' from s");
  }
  // What the server says when row id alone is inserted with name by an update of its own.
  std::string OwnUpdateError(int id, const std::string& name) {
    ODynaset one;
    EXPECT_EQ(one.Open(g_oraDb, "select * from BU"), OSUCCESS);
    one.AddNewRecord();
    one.SetFieldValue("ID", std::to_string(id).c_str());
    one.SetFieldValue("NAME", name.c_str());
    EXPECT_EQ(one.Update(), OFAILURE);
    return one.GetErrorText();
  }
  // count, min and max of the ids written.
  std::string Written() { return Psql("select count(*), min(id), max(id) from bu").at(0); }
  // Records the server's ids when a box is shown.
  static int ServerAtBox(void* context, const char*, unsigned) {
    auto* self = static_cast<BatchedUploadTest*>(context);
    self->atBox_ = self->Psql("select string_agg(id::text, ',' order by id) from bb");
    return IDOK;
  }
  std::vector<std::string> atBox_;
};

TEST_F(BatchedUploadTest, AFailingRowKeepsTheRowsBeforeItAndNoneAfter) {
  struct Case {
    int rows;
    int failing;  // the row whose name does not fit
    std::string written;
  } cases[] = {
      {7, 4, "3|1|3"},              // in the batch still pending at the end
      {2500, 1700, "1699|1|1699"},  // in a later statement of the first batch
      {2500, 1, "0||"},             // the very first row
      {6000, 5500, "5499|1|5499"},  // after a whole batch was written
      {6000, 6000, "5999|1|5999"},  // the last row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, failing " + std::to_string(c.failing));
    Psql("truncate bu");
    FileSql("delete from BU");
    SourceRows(c.rows);
    FileSql("update BU set NAME = 'long' where ID = '" + std::to_string(c.failing) + "'");
    const std::string result = UploadRows("BU", "BU");
    EXPECT_EQ(Written(), c.written);
    Psql("delete from bu where id >= " + std::to_string(c.failing));
    EXPECT_EQ(result, OwnUpdateError(c.failing, "long"));
  }
}

TEST_F(BatchedUploadTest, EveryRowOfABatchIsWrittenWhenTheUploadEnds) {
  SourceRows(6500);
  FileSql("update BU set NAME = null where ID = '6200'");
  EXPECT_EQ(UploadRows("BU", "BU"), "");
  EXPECT_EQ(Written(), "6500|1|6500");
  EXPECT_THAT(Psql("select id from bu where name is null"), ElementsAre("6200"));
}

TEST_F(BatchedUploadTest, AFailureOfTheLibrarysOwnComesAfterTheQueuedRows) {
  // A row the server refuses before a row the library refuses: the server's is first.
  SourceRows(30);
  FileSql("update BU set NAME = 'Error!' where ID = '20'");
  FileSql("update BU set NAME = 'long' where ID = '10'");
  EXPECT_EQ(UploadRows("BU", "BU"), OwnUpdateError(10, "long"));
  EXPECT_EQ(Written(), "9|1|9");
  // Only the library's: every row before it is written.
  Psql("truncate bu");
  FileSql("update BU set NAME = 'n' where ID = '10'");
  EXPECT_EQ(UploadRows("BU", "BU"), "Error!");
  EXPECT_EQ(Written(), "19|1|19");
}

TEST_F(BatchedUploadTest, TheRowsBeforeAMessageBoxAreWrittenFirst) {
  CreateServerTable("BB",
                    "CREATE TABLE BB(ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(3), "
                    "DATA LONG RAW)");
  MakeFileTable("BB", {{"ID", dbMemo}, {"NAME", dbMemo}, {"DATA", dbText}});
  AddFileRows("BB", {{"1", "a", "1"}, {"2", "b", "2"}, {"3", "c", "3"}, {"4", "d", "4"}});
  for (int id = 1; id <= 4; ++id) AddPiece(id, 0, id == 3 ? "zz" : "0a");
  struct Case {
    const char* secondName;  // row 2's
    std::string written;
  } cases[] = {
      // While row 3's bad digits are shown, rows 1 and 2 are already on the server.
      {"b", "1,2"},
      // Row 2 fails when it is written before the box: its error ends the upload.
      {"long", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondName);
    Psql("truncate bb");
    FileSql(std::string("update BB set NAME = '") + c.secondName + "' where ID = '2'");
    boxes_.clear();
    SetMessageBoxHandler(ServerAtBox, this);
    const std::string result = UploadRows("BB", "BB");
    SetMessageBoxHandler(nullptr, nullptr);
    EXPECT_THAT(atBox_, ElementsAre(c.written));
    if (std::string(c.secondName) == "b") {
      EXPECT_EQ(result, "");
      EXPECT_THAT(Psql("select string_agg(id::text, ',' order by id) from bb"),
                  ElementsAre("1,2,3,4"));
    } else {
      EXPECT_THAT(result, ::testing::HasSubstr("character varying(3)"));
      EXPECT_THAT(Psql("select string_agg(id::text, ',' order by id) from bb"), ElementsAre("1"));
    }
  }
}

TEST_F(BatchedUploadTest, LargeBinaryValuesInBatches) {
  CreateServerTable("BL", "CREATE TABLE BL(ID NUMBER(10) PRIMARY KEY, DATA LONG RAW)");
  MakeFileTable("BL", {{"ID", dbMemo}, {"DATA", dbText}});
  // 70 000 bytes in pieces of 500 (one pattern per row), under the row's id.
  const int rows = 24;
  std::vector<FileRow> file;
  for (int id = 1; id <= rows; ++id) file.push_back({std::to_string(id), std::to_string(id)});
  AddFileRows("BL", file);
  FileSql(
      "insert into longinfo(longid, pieceorder, piececontent) with recursive p(k) as "
      "(select 0 union all select k + 1 from p where k < 139), r(i) as (select 1 union all "
      "select i + 1 from r where i < " +
      std::to_string(rows) +
      ") select i, k, substr(replace(hex(zeroblob(500)), '00', printf('%02x', (i * 7 + k) "
      "% 256)), 1, 1000) from r, p");
  EXPECT_EQ(UploadRows("BL", "BL"), "");
  // Every row's value whole: piece k of row i is 500 bytes (7i + k) % 256.
  EXPECT_THAT(Psql("select count(*), min(length(data)), bool_and(data = (select "
                   "string_agg(decode(repeat(lpad(to_hex((bl.id::int * 7 + k) % 256), 2, '0'), "
                   "500), 'hex'), ''::bytea order by k) from generate_series(0, 139) k)) from bl"),
              ElementsAre(std::to_string(rows) + "|70000|t"));
}

}  // namespace
}  // namespace travik::test

namespace travik::test {
namespace {

// A wide table fills a statement with many parameters; the driver must be given no more than
// it can prepare (it once dropped the connection at 1000 rows of ten columns).
TEST_F(ImportTest, AWideTableGoesInStatementsTheDriverCanPrepare) {
  std::string ddl = "CREATE TABLE BW(ID NUMBER(10) PRIMARY KEY";
  std::vector<std::pair<std::string, short>> fields = {{"ID", dbMemo}};
  std::string select = "i";
  for (int c = 1; c <= 9; ++c) {
    ddl += ", C" + std::to_string(c) + " NUMBER(10)";
    fields.push_back({"C" + std::to_string(c), dbMemo});
    select += ", i";
  }
  CreateServerTable("BW", ddl + ")");
  MakeFileTable("BW", fields);
  FileSql(
      "insert into BW with recursive s(i) as (select 1 union all select i + 1 from s "
      "where i < 3000) select " +
      select + " from s");
  EXPECT_EQ(UploadRows("BW", "BW"), "");
  EXPECT_THAT(Psql("select count(*), sum(c9) from bw"), ElementsAre("3000|4501500"));
}

}  // namespace
}  // namespace travik::test
