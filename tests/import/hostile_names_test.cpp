// Names go into SQL unquoted: a name from the caller or from a transfer file that is not a
// plain identifier is refused before it reaches the server.
#include "import/import_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Only the wording goes from UTF-8 to code page 936; name is inserted byte for byte, so it must be
// ASCII or already in 936.
std::string Refusal(const std::string& whatUtf8, const std::string& name) {
  return Cp936(whatUtf8.c_str()) + Cp936("“") + name +
         Cp936("”不能用：名字须以字母开头，只含字母、数字、_、$或#，最长128字节!");
}

// Gives every test a one-row table CANARY that the hostile names try to drop or reach; its row
// must still be there when the test ends.
class HostileNamesTest : public ImportTest {
 protected:
  void SetUp() override {
    ImportTest::SetUp();
    CreateServerTable("CANARY", "CREATE TABLE CANARY(ID NUMBER(5))");
    Server("insert into CANARY values(1)");
  }
  // The check has to come before the base TearDown, which drops CANARY with the other registered
  // tables.
  void TearDown() override {
    EXPECT_THAT(Psql("select id from canary"), ElementsAre("1"));
    ImportTest::TearDown();
  }
  // The server folds unquoted names to lower case, hence 'canary' in the filter. An empty result
  // means that the import created no table.
  std::vector<std::string> Tables() {
    return Psql(
        "select table_name from information_schema.tables where table_schema="
        "current_schema and table_name<>'canary' order by 1");
  }
};

TEST_F(HostileNamesTest, NamesFromTheCaller) {
  // T is in the file with columns, key and a row, so the cases with a bad destination or key name
  // start from a usable source.
  ExportedTable("T", {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {{"1"}});
  struct Case {
    const char *source, *destination, *key;
    std::string refusal;
  };
  // One character over the 128 bytes that the refusal allows.
  const std::string longName(129, 'A');
  const Case cases[] = {
      {"T;DROP TABLE CANARY", "", "", Refusal("要导入的表名", "T;DROP TABLE CANARY")},
      {"t x", "", "", Refusal("要导入的表名", "T X")},
      {"T", "CANARY;", "", Refusal("目标表名", "CANARY;")},
      {"T", "D'X", "", Refusal("目标表名", "D'X")},
      {"T", "\"CANARY\"", "", Refusal("目标表名", "\"CANARY\"")},
      {"T", "1T", "", Refusal("目标表名", "1T")},
      {"T", longName.c_str(), "", Refusal("目标表名", longName)},
      {"T", "", "k primary key(id)); drop table canary; --",
       Refusal("主键约束名", "K PRIMARY KEY(ID)); DROP TABLE CANARY; --")},
  };
  // Names given in lower case are expected back in capitals: "t x" is refused as "T X".
  for (const Case& c : cases)
    EXPECT_EQ(Import(c.source, c.destination, c.key), c.refusal) << c.source << c.destination;
  EXPECT_THAT(Tables(), IsEmpty());
}

TEST_F(HostileNamesTest, NamesFromTheFileBeforeCreation) {
  struct Case {
    std::vector<RecordedColumn> columns;
    std::vector<std::string> key;
    std::string pkname;
    std::string refusal;
  };
  const Case cases[] = {
      {{{"ID", "NUMBER", 22, 0, 0}, {"A NUMBER);DROP TABLE CANARY;--", "NUMBER", 22, 0, 0}},
       {"ID"},
       "H_PK",
       Refusal("表H的列名", "A NUMBER);DROP TABLE CANARY;--")},
      {{{"ID", "NUMBER", 22, 0, 0}, {"X\"Y", "NUMBER", 22, 0, 0}},
       {"ID"},
       "H_PK",
       Refusal("表H的列名", "X\"Y")},
      {{{"ID", "NUMBER", 22, 0, 0}},
       {"ID) ; DROP TABLE CANARY --"},
       "H_PK",
       Refusal("表H的主键列名", "ID) ; DROP TABLE CANARY --")},
      {{{"ID", "NUMBER", 22, 0, 0}},
       {"ID"},
       "P PRIMARY KEY(ID)",
       Refusal("表H的主键约束名", "P PRIMARY KEY(ID)")},
  };
  for (const Case& c : cases) {
    RecordColumns("H", c.columns);
    RecordKey("H", c.pkname, c.key);
    // No key name is passed, so the constraint name recorded in tablepk is the one put to the
    // test.
    EXPECT_EQ(Import("H"), c.refusal);
    // Nothing was created: every name is checked before the first statement.
    EXPECT_THAT(Tables(), IsEmpty());
    // All cases share the name H; rows left in tableinfo or tablepk would mix into the next case.
    FileSql("delete from tableinfo");
    FileSql("delete from tablepk");
  }
}

TEST_F(HostileNamesTest, NamesFromTheFileBeforeTheRows) {
  // The destination exists and has a row, so the key check and the upload run.
  CreateServerTable("H", "CREATE TABLE H(ID NUMBER(5), NAME VARCHAR2(9))");
  Server("insert into H values(9,'n')");
  // The bad name is in the copied table itself, while tableinfo records a harmless NAME, so
  // checking the recorded columns alone would not find it.
  MakeFileTable("H", {{"ID", dbMemo}, {"NAME; DROP TABLE CANARY", dbMemo}});
  AddFileRows("H", {{"1", "x"}});
  RecordColumns("H", {{"ID", "NUMBER", 22, 0, 0}, {"NAME", "VARCHAR2", 9, 0, 0}});
  RecordKey("H", "H_PK", {"ID' OR '1'='1"});
  EXPECT_EQ(Import("H"), Refusal("表H的主键列名", "ID' OR '1'='1"));
  // The bad key column is refused first and hides the bad field name; a good key lets the import
  // get as far as the fields.
  FileSql("delete from tablepk");
  RecordKey("H", "H_PK", {"ID"});
  EXPECT_EQ(Import("H"), Refusal("表H的列名", "NAME; DROP TABLE CANARY"));
  // Neither attempt may have added the file's row 1.
  EXPECT_THAT(Psql("select id from h"), ElementsAre("9"));
}

TEST_F(HostileNamesTest, ATableNameInTheFile) {
  // No rows are added: AddFileRows puts the name unquoted into its select, where B would be read
  // as an alias of A.
  MakeFileTable("A B", {{"ID", dbMemo}});
  EXPECT_EQ(std::string(::ImportAll(0)), Refusal("要导入的表名", "A B"));
}

}  // namespace
}  // namespace travik::test
