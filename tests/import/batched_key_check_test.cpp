// The key check asks about many keys per query: the message still names the first
// conflicting source row, with that row's condition, wherever its batch lies.
#include <gmock/gmock.h>

#include "frame/globals.h"
#include "import/import_fixture.h"
#include "import/key_conflicts.h"
#include "platform/dao/dao.h"

namespace travik::test {
namespace {

using ::testing::StartsWith;

class BatchedKeyCheckTest : public ImportTest {
 protected:
  // A source K of count rows, ID 1..count and CODE 'c' || ID, keyed on key; the server table
  // K holds the rows given by onServer (a WHERE on i).
  void Tables(int count, const std::vector<std::string>& key, const std::string& onServer) {
    CreateServerTable("K",
                      "CREATE TABLE K(ID NUMBER(10), CODE VARCHAR2(10), PRIMARY KEY(ID, "
                      "CODE))");
    Psql("insert into k select i, 'c' || i from generate_series(1, 3000) i where " + onServer);
    ExportedTable("K", {{"ID", "NUMBER", 22, 10, 0}, {"CODE", "VARCHAR2", 10, 0, 0}}, key, {});
    FileSql(
        "insert into K(ID, CODE) with recursive s(i) as (select 1 union all select i + 1 "
        "from s where i < " +
        std::to_string(count) + ") select i, 'c' || i from s");
  }
};

TEST_F(BatchedKeyCheckTest, TheFirstConflictInSourceOrderIsNamed) {
  struct Case {
    std::vector<std::string> key;
    std::string onServer;
    std::string result;
  } cases[] = {
      {{"ID"}, "i in (1180, 1140, 2900)", "表K中已有主键ID=1140的记录!"},  // a later batch
      {{"ID"}, "i in (500, 501)", "表K中已有主键ID=500的记录!"},           // a batch's last row
      {{"ID"}, "i = 3000", "表K中已有主键ID=3000的记录!"},                 // the last row
      {{"ID"}, "i > 3000", ""},
      {{"CODE"}, "i in (2222, 2500)", "表K中已有主键CODE='c2222'的记录!"},
      {{"ID", "CODE"}, "i in (1501, 1700)", "表K中已有主键ID=1501 AND CODE='c1501'的记录!"},
      {{"ID", "CODE"}, "i > 3000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onServer);
    Tables(3000, c.key, c.onServer);
    // A server row that matches a source row's ID but not its CODE is no conflict of the
    // two-column key.
    if (c.key.size() == 2) Psql("insert into k values (1, 'other')");
    EXPECT_EQ(CheckKeyConflicts("K", "K"), Cp936(c.result.c_str()));
    g_mdb.DeleteTableDef("K");
    FileSql("delete from tableinfo");
    FileSql("delete from tablepk");
  }
}

TEST_F(BatchedKeyCheckTest, AValueThatCannotBeComparedComesInSourceOrder) {
  // A key that is no number after a conflict in the same batch: the conflict is named.
  Tables(800, {"ID"}, "i = 700");
  FileSql("update K set ID = 'x1' where CODE = 'c750'");
  EXPECT_EQ(CheckKeyConflicts("K", "K"), Cp936("表K中已有主键ID=700的记录!"));
  // Before the conflict: the value is named, and the rows before it were checked.
  FileSql("update K set ID = 'x2' where CODE = 'c650'");
  EXPECT_EQ(CheckKeyConflicts("K", "K"), Cp936("表K的主键列ID的值'x2'不是数字!"));
}

TEST_F(BatchedKeyCheckTest, ACountTheServerRefusesNamesItsOwnRow) {
  // Text keys compared with a NUMBER column: the server refuses the first such row's query.
  Tables(1200, {"ID"}, "i = 1190");
  FileSql("delete from tableinfo where colname = 'ID'");
  FileSql("insert into tableinfo values('K', 'ID', 'VARCHAR2', '1', '22', '0', '10')");
  FileSql("update K set ID = 'abc' where CODE = 'c1100'");
  const std::string result = CheckKeyConflicts("K", "K");
  EXPECT_THAT(result, StartsWith(Cp936("检查表K中是否已有主键ID='abc'的记录时出错:")));
  EXPECT_GT(result.size(), Cp936("检查表K中是否已有主键ID='abc'的记录时出错:").size());
}

}  // namespace
}  // namespace travik::test
