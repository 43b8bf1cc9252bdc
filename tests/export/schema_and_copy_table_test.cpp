// What the transfer file learns of a table: its catalogue rows, its key, and the copy's fields
// and index.
#include <gtest/gtest.h>

#include <algorithm>

#include "export/export_fixture.h"
#include "platform/dao/dao.h"
#include "travik.h"

namespace travik::test {
namespace {

using Rows = std::vector<std::string>;

// Exports tables of different shapes and checks what the transfer file then records about them.
// tableinfo lists the columns, tablepk the key, and the copy has its own fields and an index named
// after the table. The tests that fail on purpose show the order of the work: the catalogue rows
// are written first, then the copy is made, then its index, then the rows are fetched. A failure
// leaves the results of the earlier steps in place. Sorted makes comparisons of field lists
// independent of their order.
Rows Sorted(Rows rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

using SchemaCapture = ExportTest;

TEST_F(SchemaCapture, NumbersColumnsWithoutGapsAndKeepsTheKeyOrder) {
  // The key names B before A, the reverse of the column order, so a key listed in column order
  // would be noticed.
  CreateServerTable("cap",
                    "create table cap(A NUMBER(10,2), B VARCHAR2(10), C DATE, D INTEGER, "
                    "F NUMBER, constraint cap_pk primary key (B, A))");
  // An export that finds no rows is refused, so the table needs one.
  Psql("insert into cap values (1.5, 'b', null, 4, 5)");
  // PostgreSQL keeps the number of a dropped column, leaving A, B, D and F at 1, 2, 4 and 5; the
  // file must show 1 to 4.
  Psql("alter table cap drop column c");
  ASSERT_EQ(Export("cap"), "");
  // A bare NUMBER has no precision or scale on the server; 0 is recorded for both.
  EXPECT_EQ(FileRows("select tablename, colname, coltype, colno, width, scale, precision "
                     "from tableinfo order by colno"),
            (Rows{"CAP|A|NUMBER|1|22|2|10", "CAP|B|VARCHAR2|2|10|0|0", "CAP|D|NUMBER|3|22|0|38",
                  "CAP|F|NUMBER|4|22|0|0"}));
  // Here colno is the place within the key, not within the table: B is 1, although tableinfo has
  // it as 2.
  EXPECT_EQ(FileRows("select tablename, pkname, colno, colname from tablepk order by colno"),
            (Rows{"CAP|CAP_PK|1|B", "CAP|CAP_PK|2|A"}));
  // The copy's index, not unique, over the key columns in key order.
  EXPECT_EQ(Sqlite("select name from pragma_index_info('CAP_idx') order by seqno"),
            (Rows{"B", "A"}));
  EXPECT_EQ(Sqlite("select \"unique\" from pragma_index_list('CAP') where name='CAP_idx'"),
            Rows{"0"});
}

TEST_F(SchemaCapture, ATableWithoutKeyIsRecordedButKeepsItsEarlierCopy) {
  CreateServerTable("nokey",
                    "create table nokey(A NUMBER(5), constraint nokey_pk primary key (A))");
  Psql("insert into nokey values (1)");
  ASSERT_EQ(Export("nokey"), "");
  Psql("alter table nokey drop constraint nokey_pk");
  Psql("alter table nokey add column b varchar(5)");
  // The missing key is found after the catalogue has been rewritten but before the copy is
  // replaced. tableinfo therefore shows the new column B, while the copy still has the row of the
  // first export.
  EXPECT_EQ(Export("nokey"), Cp936("没有主键?"));
  EXPECT_EQ(FileRows("select colname from tableinfo where tablename='NOKEY' order by colno"),
            (Rows{"A", "B"}));
  // The key row recorded by the first export is removed, not left behind as out of date.
  EXPECT_TRUE(FileRows("select * from tablepk where tablename='NOKEY'").empty());
  EXPECT_EQ(FileRows("select A from NOKEY"), Rows{"1"});
}

using CopyTable = ExportTest;

TEST_F(CopyTable, EveryColumnButTheBinaryOnesGetsATextOrMemoField) {
  // LONG, CLOB and TIMESTAMP are outside the type table: each becomes a memo, and the columns
  // after them still get their fields.
  CreateServerTable("ft",
                    "create table ft(ID NUMBER(10) primary key, N NUMBER(10,2), I INTEGER, "
                    "F FLOAT, D DATE, C CHAR(1), V254 VARCHAR2(254), V255 VARCHAR2(255), L LONG, "
                    "AFTER_L VARCHAR2(10), CL CLOB, TS TIMESTAMP(6), R RAW(16), B BLOB)");
  Psql(
      "insert into ft values (1, 12.5, 42, 2.5, '2024-01-02 03:04:05', 'x', 'v254', 'v255', "
      "'long text', 'after', 'clob text', '2024-01-02 03:04:05.123456', '\\x0aff', '\\x01')");
  ASSERT_EQ(Export("ft"), "");
  const std::string text = std::to_string(dbText), memo = std::to_string(dbMemo);
  // A VARCHAR2 of up to 254 gets a text field of its own width, and one of 255 already becomes a
  // memo. The raw column R has a short text field for the id of its pieces; the BLOB column B has
  // no field at all.
  EXPECT_EQ(
      Sorted(FileFields("FT")),
      Sorted({"ID " + text + " 64", "N " + text + " 64", "I " + text + " 64", "F " + text + " 64",
              "D " + text + " 20", "C " + text + " 1", "V254 " + text + " 254",
              "V255 " + memo + " 0", "L " + memo + " 0", "AFTER_L " + text + " 10",
              "CL " + memo + " 0", "TS " + memo + " 0", "R " + text + " 15"}));
  // N was inserted as 12.5 and arrives as 12.50, with the two decimals of its declared scale. The
  // 1 at the end is the id under which R's bytes are found in longinfo.
  EXPECT_EQ(FileRows("select ID, N, I, F, D, C, V254, V255, L, AFTER_L, CL, TS, R from FT"),
            Rows{"1|12.50|42|2.5|2024-01-02 03:04:05|x|v254|v255|long text|after|clob text|"
                 "2024-01-02 03:04:05.123456|1"});
  EXPECT_EQ(FileRows("select piececontent from longinfo where longid=1"), Rows{"0aff"});
}

TEST_F(CopyTable, ATableOfOnlyBinaryColumnsHasNoCopy) {
  CreateServerTable("ob", "create table ob(R RAW(16) primary key, B BLOB, LR LONG RAW)");
  // With a row present, the refusal below cannot be the one for an empty table.
  Psql("insert into ob values ('\\x01', '\\x02', '\\x03')");
  EXPECT_EQ(Export("ob"), Cp936("不会没有列吧！"));
  // The catalogue rows alone do not make a table count as present in the file.
  EXPECT_EQ(std::string(::GetTableNameofMdb()), "");
  EXPECT_EQ(FileRows("select colname from tableinfo where tablename='OB' order by colno"),
            (Rows{"R", "B", "LR"}));
}

TEST_F(CopyTable, AKeyOverARawColumnLeavesTheCopyWithoutIndex) {
  CreateServerTable("rk", "create table rk(R RAW(8), N VARCHAR2(10), primary key (R, N))");
  Psql("insert into rk values ('\\x01', 'n')");
  const std::string result = Export("rk");
  EXPECT_NE(result, "");  // the engine's text: the index names a column the copy lacks
  // The copy was created before the index failed, and it stays, with N as its one field.
  EXPECT_EQ(FileFields("RK"), Rows{"N " + std::to_string(dbText) + " 10"});
  EXPECT_TRUE(Sqlite("select name from pragma_index_list('RK')").empty());
  EXPECT_TRUE(FileRows("select * from RK").empty());
}

}  // namespace
}  // namespace travik::test
