// The long column's values: pieces, ids, key conditions, and the transient server table.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include "export/export_fixture.h"
#include "export/long_raw_download.h"
#include "frame/globals.h"
#include "platform/dao/dao.h"
#include "travik.h"

namespace travik::test {
namespace {

using Rows = std::vector<std::string>;

std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// n bytes of a pattern that runs through every byte value, as hexadecimal text.
std::string PatternHex(size_t n) {
  std::string hex;
  for (size_t i = 0; i < n; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>((i * 7 + 3) % 256));
    hex += pair;
  }
  return hex;
}

std::string AllBytesHex() {
  std::string hex;
  for (unsigned b = 0; b < 256; ++b) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  return hex;
}

class LongRaw : public ExportTest {
 protected:
  bool TransientTableExists() {
    return Trim(Psql("select count(*) from pg_tables where tablename = 'longinfo'")) != "0";
  }
};

TEST_F(LongRaw, ValuesTravelAsHexPiecesUnderFreshIds) {
  CreateServerTable("lr",
                    "create table lr(ID NUMBER(5) primary key, NAME VARCHAR2(10), DATA LONG RAW)");
  struct Case {
    int id;
    std::optional<std::string> hex;  // the value, or none for a null
  } cases[] = {
      {1, ""},  // 0 bytes: the id is used up, no piece, the field stays null
      {2, "0a"},
      {3, PatternHex(500)},
      {4, PatternHex(501)},
      {5, PatternHex(1200)},
      {6, AllBytesHex()},
      {7, std::nullopt},  // null: carried without a value and without a message
  };
  for (const Case& c : cases) {
    std::string value = c.hex ? "decode('" + *c.hex + "', 'hex')" : "null";
    Psql("insert into lr values (" + std::to_string(c.id) + ", 'n', " + value + ")");
  }
  ASSERT_EQ(Export("lr"), "");
  EXPECT_TRUE(boxes_.empty());
  EXPECT_FALSE(TransientTableExists());

  // Ids follow the rows; pieces hold 500 bytes each, the last one the rest.
  Rows ids, pieces;
  for (const Case& c : cases) {
    const std::string hex = c.hex.value_or("");
    ids.push_back(std::to_string(c.id) + "|" + (hex.empty() ? "<null>" : std::to_string(c.id)));
    for (size_t k = 0; k * 1000 < hex.size(); ++k)
      pieces.push_back(std::to_string(c.id) + "|" + std::to_string(k) + "|" +
                       hex.substr(k * 1000, 1000));
  }
  EXPECT_EQ(FileRows("select ID, DATA from LR order by ID"), ids);
  EXPECT_EQ(FileRows("select longid, pieceorder, piececontent from longinfo "
                     "order by longid, pieceorder"),
            pieces);
  EXPECT_EQ(FileRows("select curid from longid"), Rows{"7"});

  // Again: new ids for the new copy; the pieces of the earlier one stay under theirs.
  ASSERT_EQ(Export("lr"), "");
  EXPECT_EQ(FileRows("select DATA from LR where ID='2'"), Rows{"9"});
  EXPECT_EQ(FileRows("select piececontent from longinfo where longid=2"), Rows{"0a"});
  EXPECT_EQ(FileRows("select piececontent from longinfo where longid=9"), Rows{"0a"});
  EXPECT_EQ(FileRows("select curid from longid"), Rows{"14"});
}

TEST_F(LongRaw, KeyConditionsQuoteByTypeAndKeepTheConditionWhole) {
  CreateServerTable("k2",
                    "create table k2(ID NUMBER(5), CODE VARCHAR2(10), DEPT NUMBER(5), "
                    "DATA RAW(8), primary key (ID, CODE))");
  Psql(
      "insert into k2 values (7, 'O''NEIL', 3, '\\x0a0b'), (8, 'AB', 4, '\\xff'), "
      "(9, 'X', 5, '\\x01')");
  {
    ODynaset row;
    ASSERT_EQ(row.Open(g_oraDb, "select ID,CODE,DEPT from K2 where ID=7"), OSUCCESS);
    struct Case {
      const char* where;
      const char* server;
    } cases[] = {
        {"", "ID=7 AND CODE='O''NEIL' AND DATA is not null"},
        {"DEPT=3 OR DEPT=4", "ID=7 AND CODE='O''NEIL' AND (DEPT=3 OR DEPT=4) AND DATA is not null"},
    };
    for (const Case& c : cases) {
      LongKeyConditions conditions = BuildKeyConditions({"ID", "CODE"}, c.where, "DATA", row);
      EXPECT_EQ(conditions.server, c.server);
      // The copy holds text: the number is quoted there.
      EXPECT_EQ(conditions.file, "ID='7' AND CODE='O''NEIL'");
    }
  }
  // With an OR at its top level the condition would otherwise find rows 7 and 8 for row 7.
  ASSERT_EQ(Export("k2", "DEPT=3 OR DEPT=4"), "");
  EXPECT_EQ(FileRows("select ID, CODE, DATA from K2 order by ID"), (Rows{"7|O'NEIL|1", "8|AB|2"}));
  EXPECT_EQ(FileRows("select longid, piececontent from longinfo order by longid"),
            (Rows{"1|0a0b", "2|ff"}));
}

TEST_F(LongRaw, AnUnusableCounterStopsBeforeAnythingIsStoredUnderZero) {
  CreateServerTable("lc", "create table lc(ID NUMBER(5) primary key, DATA LONG RAW)");
  Psql("insert into lc values (1, '\\x0102')");
  const std::string prefix = Cp936("表LC：从longid取LONG RAW值的编号出错，导出停止：");
  struct Case {
    const char* name;
    void (*spoil)();
    std::string reason;  // empty: the engine's text, whatever it says
  } cases[] = {
      {"longid missing", [] { g_mdb.DeleteTableDef("longid"); }, ""},
      {"curid at its top",
       [] { g_mdb.Execute("insert into longid values(2147483647) ", dbFailOnError); },
       Cp936("longid的curid值为2147483647，无法得出下一个编号")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewTransferFile();
    c.spoil();
    const std::string result = Export("lc");
    ASSERT_GT(result.size(), prefix.size()) << result;
    EXPECT_EQ(result.substr(0, prefix.size()), prefix);
    if (!c.reason.empty()) {
      EXPECT_EQ(result.substr(prefix.size()), c.reason);
    }
    EXPECT_TRUE(FileRows("select * from longinfo").empty());
    EXPECT_EQ(FileRows("select ID, DATA from LC"), Rows{"1|<null>"});
  }
}

TEST_F(LongRaw, AFileRefusingThePiecesNamesTheLongColumnAndTheRowKey) {
  CreateServerTable("lp",
                    "create table lp(ID NUMBER(5), CODE VARCHAR2(5), DATA LONG RAW, "
                    "primary key (ID, CODE))");
  Psql("insert into lp values (1, 'a', '\\x0102')");
  g_mdb.DeleteTableDef("longinfo");
  const std::string result = Export("lp");
  // No field is being set: the message names the long column and the row's key values.
  const std::string prefix = Cp936("表：LP，列DATA，值1,a 发生错误");
  ASSERT_GT(result.size(), prefix.size()) << result;
  EXPECT_EQ(result.substr(0, prefix.size()), prefix);
  EXPECT_EQ(FileRows("select ID, CODE, DATA from LP"), Rows{"1|a|<null>"});
}

TEST_F(LongRaw, AServerTableLonginfoOfTheUsersOwnIsNeverDropped) {
  CreateServerTable("lw", "create table lw(ID NUMBER(5) primary key, DATA LONG RAW)");
  CreateServerTable("plain", "create table plain(ID NUMBER(5) primary key)");
  Psql("insert into lw values (1, '\\x0102')");
  Psql("insert into plain values (1)");
  const char* transientLayout =
      "create table longinfo(longid number(10,0),pieceorder number(10,0),piececontent "
      "varchar2(1000),constraint longinof_pk primary key(longid,pieceorder))";
  const char* usersOwn = "create table longinfo(A NUMBER(5) primary key, B VARCHAR2(5))";
  struct Case {
    const char* table;
    const char* longinfo;
    std::string result;
    bool longinfoStays;
  } cases[] = {
      {"lw", usersOwn,
       Cp936("服务器上已有表LONGINFO（列：A,B），它不是导出所用的临时表(LONGID,PIECEORDER,"
             "PIECECONTENT)；为了不删掉它，导出停止。"),
       true},
      // One left behind by an export that stopped: dropped as usual.
      {"lw", transientLayout, "", false},
      // A table without a long column never touches the name.
      {"plain", usersOwn, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + ": " + c.longinfo);
    CreateServerTable("longinfo", c.longinfo);
    Psql("insert into longinfo values (1, 1)");
    EXPECT_EQ(Export(c.table), c.result);
    EXPECT_EQ(TransientTableExists(), c.longinfoStays);
    if (c.longinfoStays) {
      EXPECT_EQ(Trim(Psql("select count(*) from longinfo")), "1");
    }
  }
}

}  // namespace
}  // namespace travik::test
