// GetTableNameofMdb: user tables only, in the file's order, each followed by ";".
#include <gtest/gtest.h>

#include "mdb_fixture.h"

namespace travik {
namespace {

TEST_F(MdbTest, ListsUserTablesOnly) {
  answer_ = IDYES;
  ASSERT_EQ(OpenMdb(Path("list.mdb")), "");
  EXPECT_EQ(GetTableNameofMdb(), "");  // a fresh file holds only bookkeeping tables

  // Names compare without regard to case in the file, so a bookkeeping table in another case
  // takes the place of the original.
  g_mdb.DeleteTableDef("tableinfo");
  g_mdb.DeleteTableDef("longid");
  const char* tables[] = {"EMP",         "TableInfo", "LONGID", "tablepk2",
                          "MSysObjects", "msysnotes", "myMSys", "longinfo_old"};
  for (const char* table : tables)
    g_mdb.Execute((std::string("create table ") + table + "(x TEXT)").c_str());
  g_mdb.Execute(("create table " + G("中文表") + "(x TEXT)").c_str());
  EXPECT_EQ(GetTableNameofMdb(), "EMP;tablepk2;msysnotes;myMSys;longinfo_old;" + G("中文表") + ";");
}

TEST_F(MdbTest, ListingWithNoFileOpenIsAnError) {
  EXPECT_EQ(GetTableNameofMdb(), "Error;" + G("没有打开的传输文件"));
}

}  // namespace
}  // namespace travik
