// The check that refuses an import whose keys the server table already holds.
#include "import/key_conflicts.h"
#include "frame/globals.h"
#include "import/import_fixture.h"
#include "platform/dao/dao.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Covers the search for source keys that the server table already holds, and the number test that
// decides whether a text can stand unquoted as a NUMBER value. CheckKeyConflicts turns a source
// row's key into a condition such as ID=3 or NAME='SMITH' and looks for it on the server. It
// returns an empty text when nothing matches, and otherwise a message that quotes the condition or
// tells why the check had to stop. The tests prepare server rows, source rows and key records
// first, and the last one goes through Import to show that the check comes before the upload.
TEST(IsNumericLiteral, SignDigitsPointAndExponent) {
  for (const char* number : {"7", "-7", "+7", " 7 ", "1.5", ".5", "5.", "-1.5e+3", "2E9",
                             "12345678901234567890", "1e-2"})
    EXPECT_TRUE(IsNumericLiteral(number)) << number;
  for (const char* other : {"", " ", ".", "12abc", "1.2.3", "1e", "e5", "--1", "1 2", "0x10",
                            "1;drop table t", "1 or 1=1", "+", "1e+"})
    EXPECT_FALSE(IsNumericLiteral(other)) << other;
}

class KeyConflictsTest : public ImportTest {
 protected:
  // Server table T(ID NUMBER key, NAME VARCHAR2) holding ids 3 and 10, and a source T with
  // ids ids.
  void NumberKeyed(const std::vector<std::string>& ids, const std::string& idType = "NUMBER") {
    // The server column is numeric whatever idType says; idType changes only the recorded type,
    // which decides how the check writes the value.
    CreateServerTable("T", "CREATE TABLE T(ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(20))");
    Server("insert into T values(3,'c')");
    Server("insert into T values(10,'j')");
    std::vector<FileRow> rows;
    // Rows keep the order of ids, on which the tests that expect the first conflict or the first
    // bad value depend.
    for (const std::string& id : ids) rows.push_back({id, "n"});
    ExportedTable("T", {{"ID", idType, 22, 10, 0}, {"NAME", "VARCHAR2", 20, 0, 0}}, {"ID"}, rows);
  }
};

TEST_F(KeyConflictsTest, AnEmptyServerTableNeedsNoBookkeeping) {
  CreateServerTable("T", "CREATE TABLE T(ID NUMBER(10) PRIMARY KEY)");
  MakeFileTable("T", {{"ID", dbMemo}});
  AddFileRows("T", {{"1"}});
  // Any query to the bookkeeping tables would now fail.
  g_mdb.DeleteTableDef("tablepk");
  g_mdb.DeleteTableDef("tableinfo");
  // Success with both tables gone shows that the check returns before it reads them: an empty
  // server table cannot hold a conflicting key.
  EXPECT_EQ(CheckKeyConflicts("T", "T"), "");
}

TEST_F(KeyConflictsTest, TheFirstConflictingRowIsNamed) {
  NumberKeyed({"1", "2", "3", "4", "10"});
  // Both 3 and 10 are on the server, but the message names 3, the earlier of the two in the
  // source.
  EXPECT_EQ(CheckKeyConflicts("T", "T"), Cp936("表T中已有主键ID=3的记录!"));
}

TEST_F(KeyConflictsTest, ALowerCaseKeyTypeComparesAsText) {
  NumberKeyed({"10"}, "number");
  // The word "number" is not taken for NUMBER, so the value is quoted. The conflict is still found
  // because the server converts '10' to a number for the comparison.
  EXPECT_EQ(CheckKeyConflicts("T", "T"), Cp936("表T中已有主键ID='10'的记录!"));
}

TEST_F(KeyConflictsTest, TextKeysAreQuotedWithTheirQuotesDoubled) {
  CreateServerTable("Q", "CREATE TABLE Q(NAME VARCHAR2(20) PRIMARY KEY)");
  Server("insert into Q values('O''NEIL')");
  ExportedTable("Q", {{"NAME", "VARCHAR2", 20, 0, 0}}, {"NAME"}, {{"SMITH"}, {"O'NEIL"}});
  // The message carries the condition as it stands in the SQL, so the doubled quote shows there
  // too. SMITH is checked first and is not on the server.
  EXPECT_EQ(CheckKeyConflicts("Q", "Q"), Cp936("表Q中已有主键NAME='O''NEIL'的记录!"));
}

TEST_F(KeyConflictsTest, KeysOfSeveralColumnsJoinWithAnd) {
  CreateServerTable("K2", "CREATE TABLE K2(CODE VARCHAR2(5), NO NUMBER(5), PRIMARY KEY(CODE,NO))");
  Server("insert into K2 values('ab',7)");
  // The first row shares only CODE with the stored key and must pass; joining the parts with OR
  // would report it. Each part follows its own column's type: CODE is quoted and NO is not.
  ExportedTable("K2", {{"CODE", "VARCHAR2", 5, 0, 0}, {"NO", "NUMBER", 22, 5, 0}}, {"CODE", "NO"},
                {{"ab", "8"}, {"ab", "7"}});
  EXPECT_EQ(CheckKeyConflicts("K2", "K2"), Cp936("表K2中已有主键CODE='ab' AND NO=7的记录!"));
}

TEST_F(KeyConflictsTest, AKeyOfSixColumns) {
  CreateServerTable("K6",
                    "CREATE TABLE K6(A NUMBER(2), B NUMBER(2), C NUMBER(2), D NUMBER(2), "
                    "E NUMBER(2), F NUMBER(2), PRIMARY KEY(A,B,C,D,E,F))");
  Server("insert into K6 values(1,2,3,4,5,6)");
  std::vector<RecordedColumn> columns;
  for (const char* name : {"A", "B", "C", "D", "E", "F"})
    columns.push_back({name, "NUMBER", 22, 2, 0});
  // Rows that differ only in the sixth column must not be taken for the stored one.
  ExportedTable("K6", columns, {"A", "B", "C", "D", "E", "F"}, {{"1", "2", "3", "4", "5", "7"}});
  EXPECT_EQ(CheckKeyConflicts("K6", "K6"), "");
  // Adds the stored key behind the row that just passed. A condition over only five columns would
  // have matched that earlier row already.
  AddFileRows("K6", {{"1", "2", "3", "4", "5", "6"}});
  EXPECT_EQ(CheckKeyConflicts("K6", "K6"),
            Cp936("表K6中已有主键A=1 AND B=2 AND C=3 AND D=4 AND E=5 AND F=6的记录!"));
}

TEST_F(KeyConflictsTest, AValueThatIsNoNumberStopsTheCheck) {
  for (const char* bad : {"", "12abc", "1 or 1=1"}) {
    // The 1 is free and the 3 is taken, so getting the message about the middle value proves that
    // the check stopped there and did not go on to the conflict.
    NumberKeyed({"1", bad, "3"});
    EXPECT_EQ(CheckKeyConflicts("T", "T"), Cp936("表T的主键列ID的值'") + bad + Cp936("'不是数字!"))
        << bad;
    // NumberKeyed records T again in the next round, and the bookkeeping tables refuse a second
    // row with the same key, so the old records and the file table must go first.
    g_mdb.Execute("delete from tableinfo");
    g_mdb.Execute("delete from tablepk");
    g_mdb.DeleteTableDef("T");
  }
}

TEST_F(KeyConflictsTest, ACountQueryThatFailsStopsTheCheck) {
  // Recorded as text, the key compares 'abc' with a numeric column: the server refuses it.
  NumberKeyed({"abc", "3"}, "VARCHAR2");
  // A failed count must not pass for "no such key". The 3 behind it would be a conflict, but the
  // check ends at the error.
  std::string result = CheckKeyConflicts("T", "T");
  EXPECT_THAT(result, StartsWith(Cp936("检查表T中是否已有主键ID='abc'的记录时出错:")));
  EXPECT_GT(result.size(), Cp936("检查表T中是否已有主键ID='abc'的记录时出错:").size());
}

TEST_F(KeyConflictsTest, MissingKeyRecords) {
  CreateServerTable("T", "CREATE TABLE T(ID NUMBER(10))");
  // The server table needs a row, because an empty one ends the check before the key records are
  // read.
  Server("insert into T values(1)");
  ExportedTable("T", {{"ID", "NUMBER", 22, 10, 0}}, {}, {{"1"}});
  EXPECT_EQ(CheckKeyConflicts("T", "T"),
            Cp936("没有记录表T的主键，不能检查表T中是否已有相同主键的记录!"));
  // A key column without its tableinfo row.
  RecordKey("T", "T_PK", {"OTHER"});
  EXPECT_EQ(CheckKeyConflicts("T", "T"), Cp936("没有取得主键类型！"));
}

TEST_F(KeyConflictsTest, ImportStopsWithTheConflictAndWritesNothing) {
  NumberKeyed({"1", "3"});
  EXPECT_EQ(Import("T"), Cp936("表T中已有主键ID=3的记录!"));
  // The 1 precedes the conflict and is free, yet it is not on the server: the keys are checked
  // before the first row is uploaded.
  EXPECT_THAT(Psql("select id from t order by id"), ElementsAre("3", "10"));
}

}  // namespace
}  // namespace travik::test
