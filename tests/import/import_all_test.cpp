// ImportAll: every user table of the file into a server table of its name.
#include <cctype>

#include "import/import_fixture.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class ImportAllTest : public ImportTest {
 protected:
  std::string All() { return ::ImportAll(0); }
  // The file's tables in the order ImportAll meets them.
  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    std::string list = ::GetTableNameofMdb();
    for (size_t p = 0, e; (e = list.find(';', p)) != std::string::npos; p = e + 1)
      names.push_back(list.substr(p, e - p));
    return names;
  }
  std::vector<std::string> ServerTables(const std::vector<std::string>& names) {
    std::string in;
    for (const std::string& n : names) in += (in.empty() ? "'" : ",'") + n + "'";
    return Psql(
        "select table_name from information_schema.tables where table_schema="
        "current_schema and upper(table_name) in (" +
        in + ") order by 1");
  }
  void Importable(const std::string& name) {
    DropAtEnd(name);
    ExportedTable(name, {{"ID", "NUMBER", 22, 0, 0}}, {"ID"}, {{"1"}, {"2"}});
  }
};

TEST_F(ImportAllTest, OnlyBookkeepingTables) {
  EXPECT_EQ(All(), Cp936("没有要导入的表"));
}

TEST_F(ImportAllTest, EveryTableOnceInListOrder) {
  Importable("T_ONE");
  Importable("T_TWO");
  Importable("LOGERROR");  // a name that ends in Error is a name like any other
  ASSERT_EQ(Listed().size(), 3u);
  EXPECT_EQ(All(), "");
  EXPECT_THAT(ServerTables({"T_ONE", "T_TWO", "LOGERROR"}),
              ElementsAre("logerror", "t_one", "t_two"));
  EXPECT_THAT(Psql("select count(*) from t_one union all select count(*) from t_two union all "
                   "select count(*) from logerror"),
              ElementsAre("2", "2", "2"));
}

TEST_F(ImportAllTest, StopsAtTheFirstFailure) {
  Importable("T_A");
  Importable("T_B");
  Importable("T_C");
  const std::vector<std::string> order = Listed();
  ASSERT_EQ(order.size(), 3u);
  // The second table in list order cannot be created.
  AddFileRows("tableinfo", {{order[1], "R", "RAW", "2", "16", "0", "0"}});
  EXPECT_EQ(All(), Cp936("不能处理类型RAW"));
  std::string first;
  for (char c : order[0]) first += static_cast<char>(std::tolower(c));
  EXPECT_THAT(ServerTables(order), ElementsAre(first));
}

}  // namespace
}  // namespace travik::test
