// The export's request: which names and conditions it takes, and that every refusal leaves
// the transfer file as it was.
#include <gtest/gtest.h>

#include "export/export_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

// Runs exports against a test server and reads the transfer file back, to settle which table names
// and conditions are taken. Export answers with an empty string on success and with a message in
// code page 936 on refusal. The fixture gives the server a table emp with two rows. Refused
// requests are checked against a state of the file taken beforehand, accepted ones against the
// rows and bookkeeping tables that the file then holds.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Cuts at the end alone: "1 \n" becomes "1", a text of nothing but blanks becomes empty, and
  // leading spaces stay.
  return text;
}

// The shared end of the refusals for an irregular name; the text put before it says whether the
// table or one of its columns is at fault.
const char* kPlainRule = "（字母开头，只含字母、数字、_、$、#，最长128字节），不能导出!";

class ExportRequest : public ExportTest {
 protected:
  // googletest calls just the most derived SetUp, so the base's has to be called by hand, before
  // emp is made.
  void SetUp() override {
    ExportTest::SetUp();
    CreateServerTable("emp", "create table emp(ID NUMBER(10) primary key, NAME VARCHAR2(20))");
    // One name is in lower case and one in upper case, so a condition whose literal had its case
    // changed on the way would miss its row.
    Psql("insert into emp values (1, 'smith'), (2, 'JONES')");
  }
};

// The cases also fix which refusal wins. "nope; drop table canary" matches no table and is
// reported as missing, while "t; drop table canary" matches a real one once upper-cased and so
// gets as far as the rule for plain names.
TEST_F(ExportRequest, RefusalsLeaveTheFileAsItWas) {
  // Several names and conditions below carry "drop table canary". If such a piece were run as SQL,
  // the count of 1 read after each case would fail.
  CreateServerTable("canary", "create table canary(ID NUMBER(5) primary key)");
  Psql("insert into canary values (1)");
  CreateServerTable("empty_t", "create table empty_t(ID NUMBER(5) primary key)");
  Psql("create view emp_v as select * from emp");  // dropped with emp
  // Tables whose names or column names would break the SQL that pastes them.
  Psql("create table \"T; DROP TABLE CANARY\"(id numeric primary key)");
  DropAtEnd("\"T; DROP TABLE CANARY\"");
  Psql("insert into \"T; DROP TABLE CANARY\" values (1)");
  Psql("create table \"T X\"(id numeric primary key)");
  DropAtEnd("\"T X\"");
  Psql("insert into \"T X\" values (1)");
  CreateServerTable("colbad", "create table colbad(ID NUMBER(5) primary key, \"A B\" CHAR(1))");
  Psql("insert into colbad values (1, 'x')");
  // A server table named like a bookkeeping table would replace it in the file.
  CreateServerTable("longid", "create table longid(CURID NUMBER(5) primary key)");
  Psql("insert into longid values (7)");

  ASSERT_EQ(Export("emp"), "");  // an earlier copy, which every refusal must keep
  // Taken once, before the loop: a change made by one case is not absorbed and shows in the later
  // cases as well.
  const std::string before = FileState();

  const std::string plainTable = std::string("表名%s不是普通标识符") + kPlainRule;
  struct Case {
    std::string table, where, message;
  } cases[] = {
      {"", "", "服务器上没有表!"},
      {"nope", "", "服务器上没有表NOPE!"},
      {"emp_v", "", "服务器上没有表EMP_V!"},
      {"travik.emp", "", "服务器上没有表TRAVIK.EMP!"},
      {" emp", "", "服务器上没有表 EMP!"},
      {"nope; drop table canary", "", "服务器上没有表NOPE; DROP TABLE CANARY!"},
      {"emp", "id > 100", "表EMP中符合条件id > 100的记录个数为零!"},
      {"empty_t", "", "表EMPTY_T中符合条件的记录个数为零!"},
      {"empty_t", "id = 1", "表EMPTY_T中符合条件id = 1的记录个数为零!"},
      {"emp", "   ", "打开表EMP出错!"},
      {"emp", "no_such_column = 1", "打开表EMP出错!"},
      {"emp", "1=1; drop table canary", "打开表EMP出错!"},
      {"t; drop table canary", "",
       std::string("表名T; DROP TABLE CANARY不是普通标识符") + kPlainRule},
      {"t x", "", std::string("表名T X不是普通标识符") + kPlainRule},
      {"colbad", "", std::string("表COLBAD的列名A B不是普通标识符") + kPlainRule},
      {"tableinfo", "", "表TABLEINFO与传输文件的记录表同名，不能导出!"},
      {"TablePk", "", "表TABLEPK与传输文件的记录表同名，不能导出!"},
      {"longinfo", "", "表LONGINFO与传输文件的记录表同名，不能导出!"},
      {"longid", "", "表LONGID与传输文件的记录表同名，不能导出!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table + " / " + c.where);
    EXPECT_EQ(Export(c.table, c.where), Cp936(c.message.c_str()));
    EXPECT_EQ(FileState(), before);
    EXPECT_EQ(Trim(Psql("select count(*) from canary")), "1");
  }
  // A refusal is reported through the return value, so no message box may have come up.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ExportRequest, CopiesTheSelectedRowsUnderTheUpperCasedName) {
  struct Case {
    const char* table;
    const char* where;
    std::vector<std::string> rows;
  } cases[] = {
      {"emp", "", {"1|smith", "2|JONES"}},
      // The condition goes to the server as it is, lower-case literal included.
      {"Emp", "name = 'smith'", {"1|smith"}},
      {"EMP", "id = 2 or name = 'nobody'", {"2|JONES"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " / " + c.where);
    ASSERT_EQ(Export(c.table, c.where), "");
    // The cases share one file. The second finds 1|smith alone, so the two rows copied by the
    // first must be gone by then.
    EXPECT_EQ(FileRows("select ID, NAME from EMP order by ID"), c.rows);
    EXPECT_EQ(FileRows("select tablename, colname from tableinfo order by colno"),
              (std::vector<std::string>{"EMP|ID", "EMP|NAME"}));
  }
}

TEST_F(ExportRequest, ChineseNamesArePlainNames) {
  Psql("create table \"员工\"(\"编号\" numeric primary key, \"姓名\" varchar(10))");
  DropAtEnd("\"员工\"");
  Psql("insert into \"员工\" values (1, '张三')");
  // The server statements above are in UTF-8, but the export and the queries on the file take
  // names in code page 936, hence the conversion here.
  ASSERT_EQ(Export(Cp936("员工")), "");
  EXPECT_EQ(FileRows(Cp936("select 编号, 姓名 from 员工")),
            std::vector<std::string>{Cp936("1|张三")});
  EXPECT_EQ(FileRows("select colname from tableinfo order by colno"),
            (std::vector<std::string>{Cp936("编号"), Cp936("姓名")}));
}

TEST_F(ExportRequest, ExportingTwiceLeavesOneCopyAndOneSetOfBookkeepingRows) {
  ASSERT_EQ(Export("emp"), "");
  Psql("insert into emp values (3, 'new')");
  // The second run has to replace the copy: appending would give 2 + 3 = 5 rows in EMP and 2 + 2 =
  // 4 in tableinfo.
  ASSERT_EQ(Export("emp"), "");
  EXPECT_EQ(FileRows("select ID from EMP order by ID"), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(FileRows("select count(*) from tableinfo"), std::vector<std::string>{"2"});
  EXPECT_EQ(FileRows("select tablename, colno, colname from tablepk"),
            std::vector<std::string>{"EMP|1|ID"});
  // The list of names ends each entry with a semicolon; a second entry for the same table would
  // read EMP;EMP;.
  EXPECT_EQ(std::string(::GetTableNameofMdb()), "EMP;");
}

TEST_F(ExportRequest, WithoutATransferFileNothingIsTouched) {
  ::CloseMdb();
  EXPECT_EQ(Export("emp"), Cp936("没有打开传输文件，不能导出表EMP!"));
}

}  // namespace
}  // namespace travik::test
