// A server table exported into the transfer file and imported under a new name arrives value
// by value as it was.
#include "import/import_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;

// Sends one table through ExportTable into the transfer file and through Import back to the server
// as rt2, then compares the two tables on the server. Values renders both as text with the same
// query, so a difference in any row shows up in a single comparison. The rows combine nulls, empty
// values, extreme numbers and dates with binary values from 0 to 70000 bytes.
class RoundTripTest : public ImportTest {
 protected:
  // The name and photo arguments are pasted in as SQL expressions, which lets the caller wrap the
  // source columns in nullif. Binary values are compared by length and md5, which keeps a failure
  // message readable even for 70000 bytes.
  std::vector<std::string> Values(const std::string& table, const std::string& name,
                                  const std::string& photo) {
    return Psql("select id, coalesce(" + name +
                ",'<null>'), coalesce(amount::text,'<null>'), "
                "coalesce(big::text,'<null>'), coalesce(hired::text,'<null>'), "
                "coalesce(code,'<null>'), coalesce(length(" +
                photo +
                ")::text,'<null>'), "
                "coalesce(md5(" +
                photo + "),'<null>') from " + table + " order by id");
  }
};

TEST_F(RoundTripTest, EveryTypeBothDirectionsCarry) {
  CreateServerTable("RT",
                    "CREATE TABLE RT(ID NUMBER(10) PRIMARY KEY, NAME VARCHAR2(40), "
                    "AMOUNT NUMBER(12,4), BIG NUMBER(25), HIRED DATE, CODE CHAR(5), "
                    "PHOTO LONG RAW)");
  DropAtEnd("rt2");
  // Bytes that run through every value; n of them.
  auto bytes = [](int n) {
    // The first byte is (1*7+3)%256, or 0a. For n = 0 the series is empty and string_agg returns
    // null, so the coalesce is needed to get an empty value instead of a null.
    return "(select decode(coalesce(string_agg(lpad(to_hex((i*7+3)%256),2,'0'),'' order by i),"
           "''),'hex') from generate_series(1," +
           std::to_string(n) + ") i)";
  };
  Psql(
      "insert into rt values(1,'张三 O''Neil',1.5,12345678901234567890,'2001-09-05 14:03:07',"
      "'AB'," +
      bytes(0) + ")");
  // All columns but the key stay null.
  Psql("insert into rt(id) values(2)");
  Psql("insert into rt values(3,'李四',-0.0001,-1,'1999-12-31 23:59:59','ABCDE'," + bytes(1) + ")");
  Psql(
      "insert into rt values(4,'x',99999999.9999,9999999999999999999999999,"
      "'2000-02-29 00:00:00',''," +
      bytes(500) + ")");
  Psql("insert into rt values(5,'',0,0,'2024-01-01 12:00:01','Z'," + bytes(501) + ")");
  Psql("insert into rt values(6,'汉字',2.25,-12345678901234567890,'2038-01-19 03:14:08','C'," +
       bytes(1200) + ")");
  Psql("insert into rt values(7,'y',3,4,'1970-01-01 00:00:00','D'," + bytes(70000) + ")");

  ASSERT_EQ(std::string(::ExportTable("rt", "")), "");
  ASSERT_EQ(Import("rt", "rt2", "rt2_pk"), "");
  // An empty text or binary value is a null, as Oracle keeps it.
  EXPECT_EQ(Values("rt2", "name", "photo"),
            Values("rt", "nullif(name,'')", "nullif(photo::bytea,''::bytea)"));
  // Lengths are checked apart from the comparison, which would also succeed if both sides were
  // equally wrong. The empty photo of row 1 and the null of row 2 both print as nothing.
  EXPECT_THAT(Psql("select length(photo) from rt2 order by id"),
              ElementsAre("", "", "1", "500", "501", "1200", "70000"));
}

}  // namespace
}  // namespace travik::test
