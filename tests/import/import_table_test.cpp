// ImportTable from end to end: the destination created from tableinfo and tablepk when it is
// missing, then the rows.
#include "frame/globals.h"
#include "import/import_fixture.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs Import against a transfer file and a PostgreSQL server, then reads the server's catalogue
// and rows back as text. A test first fills the file with a table, its column records and its key
// record, then calls Import with a source, an optional destination and an optional key name. The
// returned text is empty on success and otherwise holds the message for the user. The three query
// helpers then show what the call left on the server, which matters most for failures: some must
// create nothing, others leave a table without key or rows. Tables that Import may create are
// named to DropAtEnd before the call.
class ImportTableTest : public ImportTest {
 protected:
  // Gives name, type, length, precision and scale per column in table order, with '-' for a null,
  // as in "name character varying 20 - -". The domain name is preferred to the data type, so DATE
  // and LONG show under their own words instead of their base types. The name is compared as text,
  // so it must be in the lower case that the server stores.
  std::vector<std::string> ServerColumns(const std::string& table) {
    return Psql(
        "select column_name||' '||coalesce(domain_name,data_type)||' '||"
        "coalesce(character_maximum_length::text,'-')||' '||coalesce(numeric_precision::text,'-')"
        "||' '||coalesce(numeric_scale::text,'-') from information_schema.columns where "
        "table_schema=current_schema and table_name='" +
        table + "' order by ordinal_position");
  }
  // Numbers the entries of conkey by their place in the key and joins the column names in that
  // order, so a key over (b,a) reads "b,a" even when a is the table's first column. A table
  // without a primary key yields no line at all.
  std::vector<std::string> ServerKey(const std::string& table) {
    return Psql(
        "select c.conname||':'||string_agg(a.attname,',' order by k.n) from pg_constraint c "
        "cross join unnest(c.conkey) with ordinality k(attnum,n) join pg_attribute a on "
        "a.attrelid=c.conrelid and a.attnum=k.attnum where c.contype='p' and c.conrelid='" +
        table + "'::regclass group by c.conname");
  }
  // An absent table gives an empty list, not a failing query, so a test can ask for a table that
  // should not exist.
  std::vector<std::string> Tables(const std::string& name) {
    return Psql(
        "select table_name from information_schema.tables where table_schema="
        "current_schema and table_name='" +
        name + "'");
  }

  // The fields are name, type, width, precision and scale. NUMBER appears with 10,0, with 10,2 and
  // with 0,0; the last must become a number without declared precision, and its width of 22 must
  // not show up in the result.
  const std::vector<RecordedColumn> kEmpColumns = {
      {"ID", "NUMBER", 22, 10, 0}, {"NAME", "VARCHAR2", 20, 0, 0}, {"SALARY", "NUMBER", 22, 10, 2},
      {"HIRED", "DATE", 7, 0, 0},  {"CODE", "CHAR", 3, 0, 0},      {"AMOUNT", "NUMBER", 22, 0, 0},
      {"NOTE", "LONG", 0, 0, 0}};
};

TEST_F(ImportTableTest, CreatesAMissingDestinationWithItsColumnsKeyAndRows) {
  DropAtEnd("emp");
  ExportedTable(
      "EMP", kEmpColumns, {"ID"},
      {{"1", Cp936("张三"), "1234.5", "2001-09-05 14:03:08", "AB", "7", "x"},
       {"2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}});
  // Lower-case names are taken in upper case, an empty destination is the source.
  EXPECT_EQ(Import("emp"), "");
  // The recorded 10,0 comes back as "10 0" and 10,2 as "10 2", while 0,0 leaves both places at
  // '-'.
  EXPECT_THAT(ServerColumns("emp"),
              ElementsAre("id numeric - 10 0", "name character varying 20 - -",
                          "salary numeric - 10 2", "hired DATE - - -", "code character 3 - -",
                          "amount numeric - - -", "note LONG - - -"));
  EXPECT_THAT(ServerKey("emp"), ElementsAre("emp_pk:id"));
  // The stored form differs from the source text: scale 2 turns 1234.5 into 1234.50, and CHAR(3)
  // pads AB with one blank. Only name is wrapped in coalesce, so the other nulls of row 2 print as
  // nothing between the bars.
  EXPECT_THAT(Psql("select id, coalesce(name,'<null>'), salary, hired, code, amount from emp "
                   "order by id"),
              ElementsAre("1|张三|1234.50|2001-09-05 14:03:08|AB |7", "2|<null>||||"));
  // The import must not have shown a message box on the way.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ImportTableTest, KeyOfTwoColumnsNamedAsRecordedOrAsGiven) {
  DropAtEnd("pair_recorded");
  DropAtEnd("pair_given");
  // The table and its records are made one by one here because the test needs control over the
  // colno of the key rows.
  MakeFileTable("PAIR", {{"A", dbMemo}, {"B", dbMemo}, {"C", dbMemo}});
  RecordColumns(
      "PAIR", {{"A", "NUMBER", 22, 0, 0}, {"B", "VARCHAR2", 5, 0, 0}, {"C", "VARCHAR2", 5, 0, 0}});
  // Recorded in key order B, A: the list follows colno.
  AddFileRows("tablepk", {{"PAIR", "PAIR_KEY", "2", "A"}, {"PAIR", "PAIR_KEY", "1", "B"}});
  AddFileRows("PAIR", {{"1", "x", "y"}});
  // Both calls read the same source, so an import must leave the file's rows and records in place
  // for the next one. The key names have to differ, since PostgreSQL keeps the index of a primary
  // key in the schema's shared namespace.
  EXPECT_EQ(Import("pair", "pair_recorded"), "");
  EXPECT_EQ(Import("pair", "pair_given", "given_pk"), "");
  EXPECT_THAT(ServerKey("pair_recorded"), ElementsAre("pair_key:b,a"));
  EXPECT_THAT(ServerKey("pair_given"), ElementsAre("given_pk:b,a"));
}

TEST_F(ImportTableTest, RefusedRequestsChangeNothingOnTheServer) {
  DropAtEnd("raw_t");
  // Puts an unrelated table into the bookkeeping, so the refusal of nothing_recorded comes from
  // the missing name and not from empty records.
  ExportedTable("HASINFO", {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {});
  ExportedTable("RAW_T", {{"ID", "NUMBER", 22, 0, 0}, {"R", "RAW", 16, 0, 0}}, {"ID"}, {});
  EXPECT_EQ(Import(""), Cp936("要导入的表名怎能为空?"));
  EXPECT_EQ(Import("nothing_recorded"), Cp936("没有要导入的表的信息!"));
  EXPECT_EQ(Import("raw_t"), Cp936("不能处理类型RAW"));
  // ID comes before R and has an acceptable type, so this shows that the refusal of a later column
  // still prevents the CREATE TABLE.
  EXPECT_TRUE(Tables("raw_t").empty());
  EXPECT_TRUE(Tables("nothing_recorded").empty());
}

TEST_F(ImportTableTest, ATransferFileFailureIsTheEnginesText) {
  ExportedTable("T", {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {});
  // Makes the key lookup itself fail. Unlike a lookup that merely finds no key, which leaves a
  // created table behind, this must end before the destination exists.
  g_mdb.DeleteTableDef("tablepk");
  std::string result = Import("t");
  EXPECT_THAT(result, HasSubstr("tablepk"));
  EXPECT_TRUE(Tables("t").empty());
}

TEST_F(ImportTableTest, MissingKeyRecordLeavesTheTableWithoutKeyAndRows) {
  DropAtEnd("nokey");
  ExportedTable("NOKEY", {{"ID", "NUMBER", 22, 0, 0}}, {}, {{"1"}});
  // The message arrives after the table was created, so the next three checks find the table, no
  // key and no rows.
  EXPECT_EQ(Import("nokey"), Cp936("没有要导入表NOKEY的主键信息!"));
  EXPECT_THAT(Tables("nokey"), ElementsAre("nokey"));
  EXPECT_TRUE(ServerKey("nokey").empty());
  EXPECT_THAT(Psql("select count(*) from nokey"), ElementsAre("0"));
  // A second import finds the table and goes on to the rows.
  EXPECT_EQ(Import("nokey"), "");
  EXPECT_THAT(Psql("select id from nokey"), ElementsAre("1"));
}

TEST_F(ImportTableTest, AnExistingDestinationKeepsItsDefinition) {
  CreateServerTable("KEEP",
                    "CREATE TABLE KEEP(ID NUMBER(5) CONSTRAINT KEEP_OWN PRIMARY KEY, "
                    "R VARCHAR2(30))");
  // A refused type word, no key record and a given key name do not matter then.
  ExportedTable("KEEP", {{"ID", "NUMBER", 22, 0, 0}, {"R", "RAW", 16, 0, 0}}, {}, {{"4", "r"}});
  EXPECT_EQ(Import("keep", "", "other_pk"), "");
  // The key is still the one from CREATE TABLE, so neither other_pk nor the absent key record had
  // any effect.
  EXPECT_THAT(ServerKey("keep"), ElementsAre("keep_own:id"));
  EXPECT_THAT(Psql("select id, r from keep"), ElementsAre("4|r"));
}

TEST_F(ImportTableTest, AViewAsDestinationIsNotATable) {
  CreateServerTable("BASE_T", "CREATE TABLE BASE_T(ID NUMBER(5))");
  // PostgreSQL lets rows be inserted through a simple view like this one, so an import that took
  // V_T for a table could write into BASE_T.
  Server("CREATE VIEW V_T AS SELECT ID FROM BASE_T");
  ExportedTable("SRC", {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {{"1"}});
  std::string result = Import("src", "v_t");
  EXPECT_THAT(result, StartsWith(Cp936("不能创建表V_T,错误")));
  // The result must be longer than the fixed prefix, which means that the server's own error text
  // follows it.
  EXPECT_GT(result.size(), Cp936("不能创建表V_T,错误").size());
  EXPECT_THAT(Psql("select count(*) from base_t"), ElementsAre("0"));
}

TEST_F(ImportTableTest, ARefusedKeyIsReportedAndTheTableStays) {
  DropAtEnd("dupkey");
  ExportedTable("DUPKEY", {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {});
  // Occupies the name TAKEN_PK in the schema, so adding a key of that name to DUPKEY fails after
  // its table was created.
  CreateServerTable("TAKEN", "CREATE TABLE TAKEN(ID NUMBER(5) CONSTRAINT TAKEN_PK PRIMARY KEY)");
  // The constraint name is already in use.
  std::string result = Import("dupkey", "", "taken_pk");
  EXPECT_THAT(result, StartsWith(Cp936("不能创建表DUPKEY的主键,错误")));
  // A failed key does not undo the table creation that came before it.
  EXPECT_THAT(Tables("dupkey"), ElementsAre("dupkey"));
}

}  // namespace
}  // namespace travik::test
