// Values through AddNew/SetFieldValue/Update and back through GetFieldValue: the field's DAO
// type decides the conversion, the refusal and the variant type.
#include <gtest/gtest.h>

#include "dao_fixture.h"

namespace travik {
namespace {

// Gives each test a new file with a table t that has one field per DAO type under test. The
// helpers open a recordset of their own for each call, so a value read back has gone through the
// table and not just through the recordset that set it.
class FieldValues : public DaoFileTest {
 protected:
  // The base SetUp must run first: it makes the folder that Path builds on.
  void SetUp() override {
    DaoFileTest::SetUp();
    path_ = Path("values.db");
    db_.Create(path_.c_str());
    CreateTable("t", {{"b", dbBoolean, 0},
                      {"y", dbByte, 0},
                      {"i", dbInteger, 0},
                      {"l", dbLong, 4},
                      {"c", dbCurrency, 0},
                      {"s", dbSingle, 0},
                      {"d", dbDouble, 0},
                      {"dt", dbDate, 0},
                      {"tx", dbText, 5},
                      {"bin", dbLongBinary, 0},
                      {"m", dbMemo, 0}});
  }

  // Stores one row with field = text; returns the error text, empty when stored.
  std::string Store(const char* field, const char* text) {
    CDaoRecordset rs(&db_);
    // The condition is never true, so the recordset opens without rows but with all the columns,
    // which is enough for AddNew.
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t where 1=2");
    return [&] {
      try {
        rs.AddNew();
        rs.SetFieldValue(field, text);
        rs.Update();
      } catch (const CDaoException& e) {
        // An exception from AddNew, SetFieldValue or Update ends up here. The message is in code
        // page 936, which is why tests wrap the expected text in G or decode the result.
        return e.message();
      }
      return std::string();
    }();
  }

  // Reads the first row of a query without an order, so a test should have just one row in t when
  // it calls this. The EOF check does not stop the function; on an empty table it records a
  // failure and the read still follows.
  COleVariant ReadBack(const char* field) {
    CDaoRecordset rs(&db_);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t");
    EXPECT_FALSE(rs.IsEOF());
    return rs.GetFieldValue(field);
  }

  long Rows() {
    CDaoRecordset rs(&db_);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t");
    return rs.GetRecordCount();
  }

  std::string path_;
};

TEST_F(FieldValues, EachDaoTypeReadsAsItsVariantType) {
  struct Case {
    const char* field;
    const char* text;
    VARTYPE vt;
  } cases[] = {{"b", "-1", VT_BOOL},    {"y", "200", VT_UI1},
               {"i", "-300", VT_I2},    {"l", "12", VT_I4},
               {"c", "12.3456", VT_CY}, {"s", "1.5", VT_R4},
               {"d", "2.25", VT_R8},    {"dt", "2024-02-29 13:14:15", VT_DATE},
               {"tx", "abc", VT_BSTR},  {"bin", "\x01\x02", VT_ARRAY | VT_UI1},
               {"m", "memo", VT_BSTR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    // Empties the table so that ReadBack finds the row stored in this pass and not one from an
    // earlier case.
    db_.Execute("delete from t");
    ASSERT_EQ(Store(c.field, c.text), "");
    EXPECT_EQ(ReadBack(c.field).vt, c.vt);
  }
  db_.Execute("delete from t");
  Store("l", "-2147483648");
  EXPECT_EQ(ReadBack("l").lVal, -2147483648);
  db_.Execute("delete from t");
  Store("c", "12.3456");
  // Currency is held as a whole number of ten-thousandths: 12.3456 * 10000 = 123456.
  EXPECT_EQ(ReadBack("c").cyVal, 123456);
  db_.Execute("delete from t");
  Store("dt", "2024-02-29 13:14:15");
  const COleDateTime when(ReadBack("dt").date);
  // Packs four parts into one number to compare them at once: 29 * 1000000 + 13 * 10000 + 14 * 100
  // + 15 = 29131415.
  EXPECT_EQ(
      when.GetDay() * 1000000 + when.GetHour() * 10000 + when.GetMinute() * 100 + when.GetSecond(),
      29131415);
  EXPECT_EQ(ReadBack("i").vt, VT_NULL);  // a field not set stays null
}

TEST_F(FieldValues, LongTakesWholeNumbersInThe32BitRangeOnly) {
  EXPECT_EQ(Store("l", "12"), "");
  EXPECT_EQ(ReadBack("l").lVal, 12);
  struct Case {
    const char* text;
    const char* message;
  } refused[] = {
      {"abc", "字段t.l的值abc不是长整数（Long）"},
      {"3.5", "字段t.l的值3.5不是长整数（Long）"},
      {"", "字段t.l的值不是长整数（Long）"},
      {"2147483648", "字段t.l的值2147483648超出长整数（Long）的范围"},
      {"-2147483649", "字段t.l的值-2147483649超出长整数（Long）的范围"},
      {"99999999999999999999", "字段t.l的值99999999999999999999超出长整数（Long）的范围"},
  };
  // Two refusals are told apart: text that is no whole number, and a whole number out of range.
  // The 20-digit value does not fit 64 bits either, yet must still be reported as out of range.
  // For the empty text the message simply has nothing where the value would stand.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Store("l", c.text), G(c.message));
  }
  EXPECT_EQ(Rows(), 1);  // no refused row was stored
  // An Integer ends at 32767 and a Byte starts at 0, so these values fail on the upper and the
  // lower side.
  EXPECT_EQ(Store("i", "40000"), G("字段t.i的值40000超出整数（Integer）的范围"));
  EXPECT_EQ(Store("y", "-1"), G("字段t.y的值-1超出字节（Byte）的范围"));
}

TEST_F(FieldValues, TextLongerThanItsSizeInCharactersIsRefusedAndNotStored) {
  EXPECT_EQ(Store("tx", G("中文字段名").c_str()), "");  // five characters, ten 936 bytes
  EXPECT_EQ(Store("tx", "abcdef"), G("字段t.tx的文本有6个字符，超过字段长度5：abcdef"));
  EXPECT_EQ(Rows(), 1);
  // SQL run through Execute meets the same rule, in the engine's words.
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("insert into t(tx) values('abcdef')"); }),
            G("SQL语句执行失败（insert into t(tx) values('abcdef')）：CHECK constraint failed: tx "
              "TEXT(5)"));
  // Needs the row stored above: on an empty table the update would touch no row, the constraint
  // would not be checked and nothing would be thrown.
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("update t set l='abc'"); }),
            G("SQL语句执行失败（update t set l='abc'）：CHECK constraint failed: l INTEGER"));
  db_.Execute("update t set l='12'");
  EXPECT_EQ(ReadBack("l").vt, VT_I4);
}

TEST_F(FieldValues, NullAndEmptyTextStayApart) {
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select tx, m from t");
  // Only tx is set, to an empty text; m is left alone. The two must read back differently, as an
  // empty string and as null.
  rs.AddNew();
  rs.SetFieldValue("tx", "");
  rs.Update();
  rs.Close();
  const COleVariant tx = ReadBack("tx"), m = ReadBack("m");
  EXPECT_EQ(tx.vt, VT_BSTR);
  EXPECT_EQ(tx.strVal, "");
  EXPECT_EQ(m.vt, VT_NULL);
}

TEST_F(FieldValues, TextIsUtf8InTheFileAnd936AtTheInterface) {
  // Each Store adds one row, so these three calls make rowids 1 to 3 and the insert below makes
  // rowid 4. The queries on the file rely on this order.
  ASSERT_EQ(Store("m", G("中文，测试").c_str()), "");
  ASSERT_EQ(Store("tx", "007"), "");
  // Twenty digits are more than a 64-bit integer holds, so a detour through a number would change
  // the text.
  ASSERT_EQ(Store("m", "12345678901234567890"), "");
  db_.Execute("insert into t(tx, m) values('007', '12345678901234567890')");
  // Stored opens the file through a connection of its own, so the database is closed first and
  // opened again afterwards.
  db_.Close();
  EXPECT_EQ(Stored(path_, "select m from t where rowid=1"),
            std::make_pair(SQLITE_TEXT, std::string("中文，测试")));
  // Numbers in text fields keep their text, whichever way they came in.
  EXPECT_EQ(Stored(path_, "select typeof(tx)||tx from t where rowid=2").second, "text007");
  EXPECT_EQ(Stored(path_, "select typeof(m)||m from t where rowid=3").second,
            "text12345678901234567890");
  EXPECT_EQ(Stored(path_, "select typeof(tx)||tx||typeof(m)||m from t where rowid=4").second,
            "text007text12345678901234567890");
  db_.Open(path_.c_str());
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select m from t order by rowid");
  EXPECT_EQ(rs.GetFieldValue(0).strVal, G("中文，测试"));
  // A 936 text that is no 936 text (a lone lead byte) is refused, naming the field.
  rs.Close();
  // Offsets in the message count from 0: a is byte 0, b is byte 1 and the lone lead byte is byte
  // 2.
  EXPECT_EQ(Cp936ToUtf8(Store("m", "ab\xD6")),
            "字段t.m的值不能转换：text cannot be converted from code page 936 to UTF-8 at byte 2");
}

TEST_F(FieldValues, TextWithoutACounterpartIsRefusedNamingWhatHeldIt) {
  // An emoji has no 936 form; a lone lead byte is no 936 text.
  db_.Execute("insert into t(m) values(char(128512))");
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select m from t");
  // The insert and the Open above are not expected to throw; the conversion fails only when the
  // value is read.
  EXPECT_EQ(Cp936ToUtf8(ThrownMessage([&] { rs.GetFieldValue("m"); })),
            "字段t.m的值不能转换：text cannot be converted from UTF-8 to code page 936 at byte 0");
  // The message repeats the statement with its broken byte, which G could not convert, so that
  // piece is joined in raw. Seven bytes of "select ", the quote and "ab" come before it, hence
  // byte 10.
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("select 'ab\xD6'"); }),
            G("SQL文本不能转换为UTF-8（") + "select 'ab\xD6'" +
                G("）：text cannot be converted from code page 936 to UTF-8 at byte 10"));
}

TEST_F(FieldValues, SetFieldValueByIndexFollowsTheQuerysColumnOrder) {
  // The query names m before l, the reverse of the table's order, so index 0 must mean m. The loop
  // stores the pairs 10/1, 20/2 and 30/3.
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select m, l from t");
  for (int n = 1; n <= 3; ++n) {  // one prepared INSERT for all three rows
    rs.AddNew();
    rs.SetFieldValue(0, std::to_string(n * 10).c_str());
    rs.SetFieldValue(1, std::to_string(n).c_str());
    rs.Update();
  }
  rs.Close();
  // Column and table names are written in another case here and must still match. The condition
  // drops the row with l = 1, which leaves 2=20 and 3=30.
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select L, M from T where l>1 order by l");
  ASSERT_EQ(rs.GetRecordCount(), 2);
  std::string seen;
  // The count is read once, before the first move; after as many moves as rows the recordset must
  // stand at its end.
  for (long n = rs.GetRecordCount(); n > 0; --n, rs.MoveNext())
    seen += std::to_string(rs.GetFieldValue("l").lVal) + "=" + rs.GetFieldValue("M").strVal + ";";
  EXPECT_EQ(seen, "2=20;3=30;");
  EXPECT_TRUE(rs.IsEOF());
}

// Crosses the types on purpose: a long goes into the memo field and must come back as the text 7,
// and a text goes into the Long field and must come back as the number 42.
TEST_F(FieldValues, VariantsAreConvertedToTheFieldsType) {
  COleVariant number;
  number.vt = VT_I4;
  number.lVal = 7;
  COleVariant text;
  text.vt = VT_BSTR;
  text.strVal = "42";
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from t");
  rs.AddNew();
  rs.SetFieldValue("m", number);
  rs.SetFieldValue("l", text);
  rs.Update();
  rs.Close();
  EXPECT_EQ(ReadBack("m").strVal, "7");
  EXPECT_EQ(ReadBack("l").lVal, 42);
}

TEST_F(FieldValues, QueriesOverMoreThanOneTableOrExpressionsTakeNoRows) {
  CDaoRecordset rs(&db_);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select count(*) from t");
  // Reading such a query works, and count(*) gives one row even for an empty table. Only AddNew is
  // refused, before a field is set.
  EXPECT_EQ(rs.GetFieldValue(0).vt, VT_I4);
  EXPECT_EQ(ThrownMessage([&] { rs.AddNew(); }),
            G("记录集不能添加记录，它不是单个表的查询（select count(*) from t）"));
}

}  // namespace
}  // namespace travik
