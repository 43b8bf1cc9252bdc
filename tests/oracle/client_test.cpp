/*
 * Runs the database client classes against a live PostgreSQL server and checks what a caller gets
 * back: rows and field values, error texts, column types and memory use. The fixture opens one
 * connection per test; a set is opened on it, read with IsEOF and MoveNext, or filled with
 * AddNewRecord, the field setters and Update. Results are often checked through Psql, which asks
 * the server without going through the client. The tests share one server, so those that need a
 * table drop any leftover first and remove their own at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/oracle/oracle.h"
#include "support/pg_server.h"
#include "support/test_mode.h"

namespace travik {
namespace {

using test::PgServer;

class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(db_.Open(PgServer::Instance().ConnectionString().c_str(), PgServer::kUser,
                       PgServer::kPassword),
              OSUCCESS)
        << db_.GetErrorText();
  }
  // For statements that must succeed. Drops of leftovers call ExecuteSQL directly and ignore the
  // result, because the table may not exist.
  void Exec(const char* sql) { ASSERT_EQ(db_.ExecuteSQL(sql), OSUCCESS) << db_.GetErrorText(); }
  ODatabase db_;
};

TEST_F(ClientTest, ReadsRowsAsText) {
  ODynaset set;
  ASSERT_EQ(set.Open(db_, "select 1 as a, 'x' as b union all select 2, null order by 1"), OSUCCESS)
      << set.GetErrorText();
  // Counting must not move the set: the reads below still find the first row.
  EXPECT_EQ(set.GetRecordCount(), 2);
  std::string b;
  int a = 0;
  ASSERT_FALSE(set.IsEOF());
  EXPECT_EQ(set.GetFieldValue("B", &b), OSUCCESS) << set.GetErrorText();
  EXPECT_EQ(set.GetFieldValue(0, &a), OSUCCESS) << set.GetErrorText();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, "x");
  set.MoveNext();
  ASSERT_FALSE(set.IsEOF());
  // A null reads as success with an empty string, and it replaces the "x" that b held from the
  // first row.
  EXPECT_EQ(set.GetFieldValue(1, &b), OSUCCESS);
  EXPECT_EQ(b, "");
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
  // The set can go back to its first row even after it has reached the end.
  EXPECT_EQ(set.MoveFirst(), OSUCCESS);
  EXPECT_EQ(set.GetFieldValue(0, &a), OSUCCESS);
  EXPECT_EQ(a, 1);
}

}  // namespace
}  // namespace travik

namespace travik {
namespace {

TEST_F(ClientTest, ConnectionCases) {
  const std::string good = PgServer::Instance().ConnectionString();
  ODatabase other;
  EXPECT_EQ(other.Open(good.c_str(), PgServer::kUser, PgServer::kPassword), OSUCCESS);
  // Opening an object that is already open is allowed and succeeds.
  EXPECT_EQ(other.Open(good.c_str(), PgServer::kUser, PgServer::kPassword), OSUCCESS);
  EXPECT_EQ(other.Open(good.c_str(), PgServer::kUser, "wrong"), OFAILURE);
  // A failed Open leaves the object closed; the good connection it had before is not kept.
  EXPECT_EQ(other.IsOpen(), 0);
  // Neither credential reaches the error text, though the server's message names the user.
  EXPECT_EQ(std::string(other.GetErrorText()).find("wrong"), std::string::npos);
  EXPECT_EQ(std::string(other.GetErrorText()).find(PgServer::kUser), std::string::npos)
      << other.GetErrorText();
  // Close on an object that is not open still answers success, however often it is called.
  EXPECT_EQ(other.Close(), OSUCCESS);
  EXPECT_EQ(other.Close(), OSUCCESS);
  EXPECT_EQ(other.Open("no_such_dsn", PgServer::kUser, PgServer::kPassword), OFAILURE);
  EXPECT_EQ(other.IsOpen(), 0);
}

TEST_F(ClientTest, SecondStatementIsRefusedAndRunsNothing) {
  db_.ExecuteSQL("drop table canary");
  Exec("create table canary(a int)");
  // The whole text is refused before its first statement runs, and the error quotes it in full.
  EXPECT_EQ(db_.ExecuteSQL("select 1 where 1=1; drop table canary"), OFAILURE);
  EXPECT_EQ(std::string(db_.GetErrorText()),
            "refused: the SQL text holds more than one statement: select 1 where 1=1; drop "
            "table canary");
  ODynaset set;
  EXPECT_EQ(set.Open(db_, "select * from canary; drop table canary"), OFAILURE);
  // This answers 0 only if the table still exists, so it proves that neither refused text dropped
  // it.
  EXPECT_EQ(PgServer::Instance().Psql("select count(*) from canary"), "0");
  // A semicolon at the very end starts no second statement and is accepted.
  Exec("insert into canary values(1);");
  Exec("drop table canary");
}

TEST_F(ClientTest, TextIn936WholeAndCut) {
  db_.ExecuteSQL("drop table txt");
  Exec("create table txt(a varchar2(10), b long)");
  ODynaset set;
  ASSERT_EQ(set.Open(db_, "select * from txt"), OSUCCESS) << set.GetErrorText();
  const std::string zh = "\xD6\xD0\xCE\xC4";  // 中文 in code page 936
  const std::string big(100000, 'x');
  ASSERT_EQ(set.AddNewRecord(), OSUCCESS) << set.GetErrorText();
  ASSERT_EQ(set.SetFieldValue("A", zh.c_str()), OSUCCESS);
  ASSERT_EQ(set.SetFieldValue("b", big.c_str()), OSUCCESS);
  ASSERT_EQ(set.Update(), OSUCCESS) << set.GetErrorText();
  // The four bytes in code page 936 arrive as two characters, so the text was converted and not
  // stored byte by byte.
  EXPECT_EQ(PgServer::Instance().Psql("select a, char_length(a), length(b) from txt"),
            "中文|2|100000");
  ODynaset read;
  ASSERT_EQ(read.Open(db_, "select a, b from txt"), OSUCCESS) << read.GetErrorText();
  std::string a, b;
  char cut[4];
  // The long second column is read before the first, so the first must still be available
  // afterwards.
  EXPECT_EQ(read.GetFieldValue(1, &b), OSUCCESS) << read.GetErrorText();
  EXPECT_EQ(b, big);
  EXPECT_EQ(read.GetFieldValue("a", &a), OSUCCESS) << read.GetErrorText();
  EXPECT_EQ(a, zh);
  // The buffer of 4 leaves 3 bytes beside the terminator. The first character takes 2, and the
  // second would need bytes 3 and 4, so it is left out whole. The cut still counts as success.
  EXPECT_EQ(read.GetFieldValue(0, cut, sizeof(cut)), OSUCCESS);
  EXPECT_EQ(std::string(cut), "\xD6\xD0");  // 3 bytes fit: never half a character
  EXPECT_EQ(read.GetFieldServerType("A"), OTYPE_VARCHAR2);
  EXPECT_EQ(read.GetFieldServerType("B"), OTYPE_LONG);
  Exec("drop table txt");
}

TEST_F(ClientTest, BinaryValuesInChunks) {
  db_.ExecuteSQL("drop table bin");
  Exec("create table bin(id number(10,0), v long raw)");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The lengths sit around the chunk size of 500: 499 and 500 go in one piece, 501 as 500 + 1,
  // 1200 as 500 + 500 + 200. The zero bytes and the run of all 256 byte values show that nothing
  // ends at a zero or gets converted as text.
  const std::string values[] = {"",
                                "a",
                                std::string(499, 'b'),
                                std::string(500, 'c'),
                                std::string(501, '\0'),
                                std::string(1200, '\xff'),
                                all};
  ODynaset add;
  ASSERT_EQ(add.Open(db_, "select * from bin"), OSUCCESS) << add.GetErrorText();
  for (int i = 0; i < 7; ++i) {
    ASSERT_EQ(add.AddNewRecord(), OSUCCESS);
    ASSERT_EQ(add.SetFieldValue("ID", i), OSUCCESS);
    for (size_t at = 0; at < values[i].size(); at += 500) {
      const size_t n = std::min<size_t>(500, values[i].size() - at);
      ASSERT_EQ(add.AppendFieldChunk("V", values[i].data() + at, n), OSUCCESS);
    }
    // The loop above does not run for an empty value. One chunk of length 0 marks the field as
    // set, so row 0 is stored as an empty value and not as null like row 7.
    if (values[i].empty()) {
      ASSERT_EQ(add.AppendFieldChunk("V", "", 0), OSUCCESS);
    }
    ASSERT_EQ(add.Update(), OSUCCESS) << i << add.GetErrorText();
  }
  ASSERT_EQ(add.AddNewRecord(), OSUCCESS);  // row 7: v never set, so null
  ASSERT_EQ(add.SetFieldValue("ID", 7), OSUCCESS);
  ASSERT_EQ(add.Update(), OSUCCESS) << add.GetErrorText();
  EXPECT_EQ(PgServer::Instance().Psql("select id, v is null, length(v) from bin where id in "
                                      "(0, 6, 7) order by id"),
            "0|f|0\n6|f|256\n7|t|");
  ODynaset read;
  ASSERT_EQ(read.Open(db_, "select id, v from bin order by id"), OSUCCESS);
  EXPECT_EQ(read.GetFieldServerType(1), OTYPE_LONGRAW);
  for (int i = 0; i < 7; ++i, read.MoveNext()) {
    ASSERT_FALSE(read.IsEOF());
    OField field = read.GetField(1);
    // The size bounds the loop below, which asks for exactly the bytes that are there: for 1200
    // the offsets are 0, 500 and 1000, the last with a length of 200.
    const long size = field.GetServerSize();
    ASSERT_EQ(size, static_cast<long>(values[i].size())) << i;
    std::string got;
    for (long at = 0; at < size; at += 500) {
      const char* chunk = nullptr;
      const unsigned short n = static_cast<unsigned short>(std::min<long>(500, size - at));
      ASSERT_EQ(field.GetChunk(&chunk, at, n), OSUCCESS);
      // Appended with its length, because the bytes may include zeros.
      got.append(chunk, n);
    }
    EXPECT_EQ(got, values[i]) << i;
    // Row 5 has 1200 bytes and was just read up to its end, so offset 0 lies behind the last
    // position.
    if (i == 5) {  // offsets only grow: going back is refused, not answered with other bytes
      const char* chunk = nullptr;
      EXPECT_THROW(field.GetChunk(&chunk, 0, 500), OException);
    }
  }
  // The loop's last MoveNext has led to row 7. A null has size 0, the same as the empty value in
  // row 0, so the size alone does not tell them apart.
  EXPECT_EQ(read.GetField(1).GetServerSize(), 0);  // the null
  read.MoveNext();
  EXPECT_TRUE(read.IsEOF());
  Exec("drop table bin");
}

TEST_F(ClientTest, CatalogueAnswersTheLibrarysQueries) {
  // The view goes first, because PostgreSQL refuses to drop a table that a view depends on.
  db_.ExecuteSQL("drop view catv");
  db_.ExecuteSQL("drop table cat");
  Exec(
      "CREATE TABLE CAT(K1 NUMBER(10,2), K2 INTEGER, GONE CHAR(1), F FLOAT, D DATE, C CHAR(1), "
      "V1 VARCHAR2(254), V2 VARCHAR2(255), L LONG, R RAW(16), LR LONG RAW, B BLOB, CL CLOB, "
      "constraint cat_pk primary key(K1,K2))");
  // Leaves a gap in the numbering: the expected rows go from COLNO 2 to 4, and the dropped column
  // must not be listed.
  Exec("alter table cat drop column gone");
  PgServer::Instance().InstallCatalogue("travik_test");  // again, over tables that use it
  Exec("create view catv as select k1 from cat");
  ODynaset set;
  ASSERT_EQ(set.Open(db_,
                     "SELECT CNAME,COLTYPE,COLNO,WIDTH,SCALE,PRECISION FROM SYS.COL\t\tWHERE "
                     "TNAME='CAT' ORDER BY COLNO"),
            OSUCCESS)
      << set.GetErrorText();
  std::string rows;
  // The count is taken once, before the set moves, and then bounds the walk.
  for (long i = 0, n = set.GetRecordCount(); i < n; ++i, set.MoveNext()) {
    for (int f = 0; f < 6; ++f) {
      std::string v;
      set.GetFieldValue(f, &v);
      rows += v + (f < 5 ? "|" : "\n");
    }
  }
  // INTEGER shows up as NUMBER with precision 38 and scale 0. Types without a scale or precision
  // give nulls, which read as empty text between the bars.
  EXPECT_EQ(rows,
            "K1|NUMBER|1|22|2|10\nK2|NUMBER|2|22|0|38\nF|FLOAT|4|22||\nD|DATE|5|7||\n"
            "C|CHAR|6|1||\nV1|VARCHAR2|7|254||\nV2|VARCHAR2|8|255||\nL|LONG|9|0||\n"
            "R|RAW|10|||\nLR|LONG RAW|11|0||\nB|BLOB|12|4000||\nCL|CLOB|13|4000||\n");
  EXPECT_EQ(set.GetFieldServerType("COLNO"), OTYPE_NUMBER);
  ODynaset all;
  ASSERT_EQ(all.Open(db_, "select * from cat"), OSUCCESS) << all.GetErrorText();
  // One type per remaining column, in table order. FLOAT is reported as a number here, although
  // the catalogue query above names it FLOAT.
  const int types[] = {OTYPE_NUMBER, OTYPE_NUMBER,   OTYPE_NUMBER,   OTYPE_DATE,
                       OTYPE_CHAR,   OTYPE_VARCHAR2, OTYPE_VARCHAR2, OTYPE_LONG,
                       OTYPE_RAW,    OTYPE_LONGRAW,  OTYPE_BLOB,     OTYPE_CLOB};
  ASSERT_EQ(all.GetFieldCount(), 12);
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(all.GetFieldServerType(i), types[i]) << all.GetFieldName(i);
  // Each answer is flattened to one string, with fields joined by "|" and rows by ",". An empty
  // string means that no row came back, as for the view when only tables are asked for.
  const struct {
    const char* sql;
    const char* expected;
  } queries[] = {
      {"select count(*) from tab where tname='CAT' AND tabtype='TABLE'", "1"},
      {"select * from tab where tname='CATV' AND tabtype='TABLE'", ""},
      {"select tabtype from tab where tname='CATV'", "VIEW"},
      {"select constraint_name from \t\tuser_constraints where constraint_type='P' and "
       "\t\ttable_name = 'CAT'",
       "CAT_PK"},
      {"Select constraint_name from user_constraints \t\twhere table_name='CAT' and "
       "constraint_type='P'",
       "CAT_PK"},
      {"select column_name,position from user_cons_columns where \t\ttable_name='CAT' and "
       "constraint_name='CAT_PK' order by position",
       "K1|1,K2|2"},
      {"select column_name cname from user_cons_columns where \t\ttable_name='CAT' and "
       "constraint_name='CAT_PK' order by position",
       "K1,K2"},
      {"select column_name from user_tab_columns \t\twhere table_name='CAT' and "
       "(data_type='RAW' or data_type='LONG RAW')",
       "R,LR"},
      {"select column_name,data_type,data_length from user_tab_columns \t\twhere "
       "table_name='CAT' and data_type<>'BLOB' and data_type<>'CBLOB' \t\tand data_type<>'RAW' "
       "and data_type<>'LONG RAW'",
       "K1|NUMBER|22,K2|NUMBER|22,F|FLOAT|22,D|DATE|7,C|CHAR|1,V1|VARCHAR2|254,V2|VARCHAR2|255,"
       "L|LONG|0,CL|CLOB|4000"},
  };
  for (const auto& q : queries) {
    ODynaset s;
    ASSERT_EQ(s.Open(db_, q.sql), OSUCCESS) << q.sql << s.GetErrorText();
    std::string got;
    while (!s.IsEOF()) {
      if (!got.empty()) got += ",";
      for (int f = 0; f < s.GetFieldCount(); ++f) {
        std::string v;
        s.GetFieldValue(f, &v);
        got += (f ? "|" : "") + v;
      }
      s.MoveNext();
    }
    EXPECT_EQ(got, q.expected) << q.sql;
  }
  Exec("drop view catv");
  Exec("drop table cat");
}

// Peak resident memory of this process in kB, taken from the VmHWM line that Linux keeps. Lines
// that do not match leave kb alone. The peak never falls, so the difference of two calls is the
// growth above the earlier peak.
long PeakKb() {
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  long kb = 0;
  while (fgets(line, sizeof(line), f)) sscanf(line, "VmHWM: %ld", &kb);
  fclose(f);
  return kb;
}

TEST_F(ClientTest, MillionRowsStreamWithFlatMemory) {
  if (test::LightRun()) GTEST_SKIP() << "memory peaks are measured in the plain run";
  ODynaset set;
  ASSERT_EQ(set.Open(db_, "select g, repeat('x', 100) from generate_series(1,1000000) g"),
            OSUCCESS);
  // Taken after Open, so the cost of connecting and opening is not counted.
  const long before = PeakKb();
  long rows = 0;
  std::string v;
  while (!set.IsEOF()) {
    // Every value is fetched, so the rows really pass through the client and are not just skipped.
    set.GetFieldValue(1, &v);
    ++rows;
    set.MoveNext();
  }
  EXPECT_EQ(rows, 1000000);
  // The rows take over 100 MB; a batch takes well under 20 MB.
  EXPECT_LT(PeakKb() - before, 20 * 1024);
}

}  // namespace
}  // namespace travik
