// The SQL the library sends, one statement per text, and the table definitions.
#include <gtest/gtest.h>

#include "dao_fixture.h"

namespace travik {
namespace {

// Create refuses a path that exists, so each test needs a Path where no sql.db is left from an
// earlier one. Starting from an empty file is what lets the tests below expect exact table counts
// and name lists.
class SqlAndSchema : public DaoFileTest {
 protected:
  // The base fixture goes first, because Path and db_ come from it.
  void SetUp() override {
    DaoFileTest::SetUp();
    db_.Create(Path("sql.db").c_str());
  }
};

// Execute and a recordset's Open take SQL by separate ways, so each text is tried on both, and
// both must give the same message with the whole text in it.
TEST_F(SqlAndSchema, RefusesATextHoldingASecondStatement) {
  CreateTable("t", {{"a", dbText, 10}});
  const char* refused[] = {"insert into t values('x'); drop table t",
                           "select * from t;select * from t"};
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    // The refusal has to come before anything runs. If the first half of the first text were
    // executed, 'x' would be a third row in the count below, and its second half would drop the
    // table.
    EXPECT_EQ(ThrownMessage([&] { db_.Execute(sql); }),
              G("SQL文本含有不止一条语句（") + sql + G("）"));
    CDaoRecordset rs(&db_);
    EXPECT_EQ(ThrownMessage([&] { rs.Open(AFX_DAO_USE_DEFAULT_TYPE, sql); }),
              G("SQL文本含有不止一条语句（") + sql + G("）"));
  }
  // A closing semicolon, blanks or a comment after the statement are no second statement.
  db_.Execute("insert into t values('a;b'); ");
  db_.Execute("insert into t values('c') -- the end");
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t;");
  // The two rows are 'a;b' and 'c'. The semicolon in 'a;b' stands inside a string literal, so it
  // ends no statement.
  EXPECT_EQ(rs.GetRecordCount(), 2);
  // A syntax error is reported differently from a second statement: the text sent, then SQLite's
  // own message after the colon.
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("selec nothing"); }),
            G("SQL语句执行失败（selec nothing）：near \"selec\": syntax error"));
}

TEST_F(SqlAndSchema, RunsTheJetFlavouredSqlOfTheLibrary) {
  CreateTable("tableinfo", {{"tablename", dbText, 100},
                            {"colname", dbText, 100},
                            {"colno", dbLong, 4},
                            {"width", dbLong, 4},
                            {"scale", dbLong, 4},
                            {"precision", dbLong, 4},
                            {"coltype", dbText, 20}});
  CreateTable("T1", {{"A", dbText, 10}, {"B", dbText, 10}, {"L", dbText, 15}});
  CreateTable("longid", {{"curid", dbLong, 4}});
  CreateTable("longinfo",
              {{"longid", dbLong, 4}, {"pieceorder", dbLong, 4}, {"piececontent", dbMemo, 0}});
  // The order matters. longid needs its row before the update can change it, and longinfo needs a
  // piece with longid 2 before the exists in the T1 update is true. The final delete matches no
  // row, which is not an error.
  const char* statements[] = {
      "create  index T1_idx on T1([A],[B])",
      "insert into tableinfo(tablename,colname,colno,width,scale,precision,coltype) "
      "values('T1','A',1,10,0,0,'VARCHAR2')",
      "insert into longid values(1) ",
      "update longid set curid=2 ",
      "insert into longinfo values(2,1,'0A0B')",
      "insert into longinfo(longid,pieceorder,piececontent) \t\t\tvalues(2,'2','0C')",
      "insert into T1(A,B) values('x','y')",
      "update T1 set L='2' where A='x' \t\t\t\t\tand exists (select * from longinfo where "
      "longid=2)",
      "delete from tableinfo where tablename='NONE'",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    // Comparing the message, not just checking for a throw, puts the engine's error text into the
    // test output when a statement fails.
    EXPECT_EQ(ThrownMessage([&] { db_.Execute(sql, dbFailOnError); }), "(nothing thrown)");
  }
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE,
          "select colname,coltype,width,precision,\t\tscale from tableinfo where  \t\t"
          "tablename='T1' order by colno");
  EXPECT_EQ(rs.GetFieldValue("precision").vt, VT_I4);
  CDaoFieldInfo info;
  // Field indexes start at 0 and follow the select list, not the table: coltype is 1 here but 6 in
  // tableinfo. Its type and size still come from the table's definition.
  rs.GetFieldInfo(1, info);
  EXPECT_EQ(info.m_strName, "coltype");
  EXPECT_EQ(info.m_nType, dbText);
  EXPECT_EQ(info.m_lSize, 20);
  rs.Close();
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select curid from longid");
  EXPECT_EQ(rs.GetFieldValue(0).lVal, 2);
  rs.Close();
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select L from T1");
  // L was left null by the insert, so '2' shows that the update with the exists clause really
  // matched the row.
  EXPECT_EQ(rs.GetFieldValue(0).strVal, "2");
  rs.Close();
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE,
          "select pieceorder,piececontent from longinfo where longid=2 order by pieceorder");
  EXPECT_EQ(rs.GetRecordCount(), 2);
}

TEST_F(SqlAndSchema, TableDefinitionsKeepTypesSizesOrderAndTheirIndexes) {
  CDaoTableDef def(&db_);
  def.Create("k");
  def.CreateField("name", dbText, 30);
  def.CreateField("no", dbLong, 4);
  CDaoIndexInfo primary;
  primary.m_strName = "k_idx";
  primary.m_fields = {{"name", false}, {"no", false}};
  // The unique and required flags are seen at work below: one as a UNIQUE failure over both
  // fields, the other as a NOT NULL failure.
  primary.m_bPrimary = primary.m_bUnique = primary.m_bRequired = true;
  def.CreateIndex(primary);
  EXPECT_EQ(db_.GetTableDefCount(), 0);  // nothing reaches the file before Append
  def.Append();
  def.Close();
  db_.Execute("insert into k values('a',1)");
  // Uniqueness covers the pair of fields: no is 1 again, but ('A2',1) differs from ('a',1).
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("insert into k values('A2',1)"); }),
            "(nothing thrown)");
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("insert into k values('a',1)"); }),
            G("SQL语句执行失败（insert into k values('a',1)）：UNIQUE constraint failed: k.name, "
              "k.no"));
  // Leaving name out makes it null. SQLite by itself lets nulls into such a primary key, so the
  // refusal depends on the fields being declared NOT NULL.
  EXPECT_EQ(
      ThrownMessage([&] { db_.Execute("insert into k(no) values(3)"); }),
      G("SQL语句执行失败（insert into k(no) values(3)）：NOT NULL constraint failed: k.name"));

  // An existing table takes a new field at once; names compare without regard to case.
  def.Open("K");
  // No Append follows here: on an opened table CreateField alone changes the file. After
  // reopening, the new field comes last, at index 2 behind name and no.
  def.CreateField("extra", dbText, 15);
  def.Close();
  def.Open("k");
  ASSERT_EQ(def.GetFieldCount(), 3);
  CDaoFieldInfo info;
  def.GetFieldInfo(2, info);
  EXPECT_EQ(info.m_strName, "extra");
  EXPECT_EQ(info.m_nType, dbText);
  EXPECT_EQ(info.m_lSize, 15);
  def.Close();
  EXPECT_EQ(ThrownMessage([&] { def.Open("nothere"); }), G("传输文件中没有表nothere"));

  // A failed Append leaves no part of its table.
  def.Create("k");
  def.CreateField("x", dbLong, 4);
  // Create accepts the name of an existing table; the clash shows only when Append sends the
  // statement. The same def then starts another table without a Close in between.
  EXPECT_EQ(ThrownMessage([&] { def.Append(); }), G("创建表k失败：table \"k\" already exists"));
  def.Create("bad");
  def.CreateField("x", dbLong, 4);
  // x and X are one name to SQLite, so this table fails on its second field.
  def.CreateField("X", dbLong, 4);
  EXPECT_EQ(ThrownMessage([&] { def.Append(); }), G("创建表bad失败：duplicate column name: X"));
  db_.DeleteTableDef("K");
  // A count of 0 proves two things: "K" removed the table made as "k", and the failed Append of
  // "bad" left nothing behind.
  EXPECT_EQ(db_.GetTableDefCount(), 0);
  EXPECT_EQ(ThrownMessage([&] { db_.DeleteTableDef("k"); }), G("删除表k失败：no such table: k"));
}

TEST_F(SqlAndSchema, ListsTablesWithoutSqlitesOwnButWithMSysTables) {
  CreateTable("MSysFields", {{"a", dbLong, 4}});
  db_.Execute("create table counted(id integer primary key autoincrement, v text)");
  db_.Execute("insert into counted(v) values('x')");  // makes sqlite_sequence
  CreateTable(G("中文表").c_str(), {{"a", dbLong, 4}});
  std::string names;
  const short n = db_.GetTableDefCount();
  for (short i = 0; i < n; ++i) {
    CDaoTableDefInfo info;
    db_.GetTableDefInfo(i, info);
    names += info.m_strName + ";";
  }
  // The string checks the order as well as the names; here the order of creation and the byte
  // order of the names are the same.
  EXPECT_EQ(names, "MSysFields;counted;" + G("中文表") + ";");
}

TEST_F(SqlAndSchema, FilesFromOtherToolsReadWithSensibleVariants) {
  db_.Execute(
      "create table other(i INTEGER, big INTEGER, r REAL, t TEXT, b BLOB, n, "
      "v VARCHAR(8))");
  db_.Execute("insert into other values(5, 5000000000, 1.5, '007', x'0102', 'free', 'abc')");
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from other");
  // The variant follows the stored value, not just the declared type: i and big are both INTEGER,
  // but 5000000000 is above the 32-bit limit of 2147483647 and so arrives as a double. Column n
  // has no declared type and takes its variant from the text in it.
  const VARTYPE expected[] = {VT_I4, VT_R8, VT_R8, VT_BSTR, VT_ARRAY | VT_UI1, VT_BSTR, VT_BSTR};
  for (short i = 0; i < rs.GetFieldCount(); ++i)
    EXPECT_EQ(rs.GetFieldValue(i).vt, expected[i]) << i;
  EXPECT_EQ(rs.GetFieldValue("t").strVal, "007");
  // An exact comparison works because a double holds whole numbers up to 2^53 without loss.
  EXPECT_EQ(rs.GetFieldValue("big").dblVal, 5000000000.0);
  CDaoFieldInfo info;
  rs.GetFieldInfo(6, info);
  EXPECT_EQ(info.m_nType, dbText);
  // The size is taken from the declaration, VARCHAR(8).
  EXPECT_EQ(info.m_lSize, 8);
  rs.GetFieldInfo(0, info);
  EXPECT_EQ(info.m_nType, dbLong);
  // Rows go into such a table as well; a plain TEXT column takes text of any length.
  rs.AddNew();
  rs.SetFieldValue("t", "0123456789");
  rs.Update();
  // rs was opened before the row was added, and its count includes the row it wrote itself.
  EXPECT_EQ(rs.GetRecordCount(), 2);
}

}  // namespace
}  // namespace travik
