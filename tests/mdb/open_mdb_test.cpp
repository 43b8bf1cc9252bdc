// OpenMdb and CloseMdb: the question, the new file and its bookkeeping tables, and the tables
// that an existing file lacks.
#include <gtest/gtest.h>

#include <fstream>

#include "mdb_fixture.h"

namespace travik {
namespace {

using Strings = std::vector<std::string>;

// Checks OpenMdb and CloseMdb through the global g_mdb, with real files in the fixture's folder.
// OpenMdb returns an empty text or a message; it asks before it creates a file, and it adds
// bookkeeping tables to an existing one. The tests look at the result, the questions asked, the
// tables present and the files left on disk. Several close and reopen a file, so that what they
// read comes from the disk and not from the earlier session.
TEST_F(MdbTest, ANewFileOnYesHasTheFourBookkeepingTablesWithTheirLayout) {
  const std::string path = Path("new.mdb");
  answer_ = IDYES;
  EXPECT_EQ(OpenMdb(path), "");
  // Exactly one question is expected, and it names the full path.
  EXPECT_EQ(questions_, Strings{G("打不开文件") + path + G("，要创建一个新的吗")});
  EXPECT_EQ(Tables(), (Strings{"tableinfo", "tablepk", "longinfo", "longid"}));

  // Each field is given by name, type and size in table order; the memo field reports a size of 0.
  struct Layout {
    const char* table;
    std::vector<std::tuple<std::string, short, long>> fields;
  } layouts[] = {
      {"tableinfo",
       {{"tablename", dbText, 100},
        {"colname", dbText, 100},
        {"coltype", dbText, 20},
        {"colno", dbLong, 4},
        {"width", dbLong, 4},
        {"scale", dbLong, 4},
        {"precision", dbLong, 4}}},
      {"tablepk",
       {{"tablename", dbText, 100},
        {"pkname", dbText, 100},
        {"colno", dbLong, 4},
        {"colname", dbText, 100}}},
      {"longinfo", {{"longid", dbLong, 4}, {"pieceorder", dbLong, 4}, {"piececontent", dbMemo, 0}}},
      {"longid", {{"curid", dbLong, 4}}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.table);
    CDaoRecordset rs(&g_mdb);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, (std::string("select * from ") + layout.table).c_str());
    EXPECT_TRUE(rs.IsEOF());  // every bookkeeping table starts empty, longid too
    std::vector<std::tuple<std::string, short, long>> fields;
    for (short i = 0; i < rs.GetFieldCount(); ++i) {
      CDaoFieldInfo info;
      rs.GetFieldInfo(i, info);
      fields.emplace_back(info.m_strName, info.m_nType, info.m_lSize);
    }
    // Compares names, types, sizes and order at once, so a missing or additional field fails as
    // well.
    EXPECT_EQ(fields, layout.fields);
  }

  // The primary indexes refuse a second row with the same key.
  struct Key {
    const char* sql;
    const char* failure;
  } keys[] = {
      {"insert into tableinfo(tablename,colno) values('T',1)",
       "UNIQUE constraint failed: tableinfo.tablename, tableinfo.colno"},
      {"insert into tablepk(tablename,pkname,colno) values('T','PK',1)",
       "UNIQUE constraint failed: tablepk.tablename, tablepk.pkname, tablepk.colno"},
      {"insert into longinfo(longid,pieceorder) values(1,1)",
       "UNIQUE constraint failed: longinfo.longid, longinfo.pieceorder"},
  };
  for (const Key& key : keys) {
    SCOPED_TRACE(key.sql);
    // The first insert must succeed outside the try block; only its repetition may throw.
    g_mdb.Execute(key.sql);
    try {
      g_mdb.Execute(key.sql);
      ADD_FAILURE() << "second key accepted";
    } catch (const CDaoException& e) {
      // The message consists of the failed statement followed by the engine's reason, which lists
      // the columns of the index and so confirms which ones form the key.
      EXPECT_EQ(e.message(), G("SQL语句执行失败（") + key.sql + G("）：") + key.failure);
    }
  }
  // The same table name with another colno is accepted, because the key is the pair and not the
  // name alone.
  g_mdb.Execute("insert into tableinfo(tablename,colno) values('T',2)");
  CloseMdb();
  EXPECT_FALSE(g_mdb.IsOpen());
  // After closing, no side file may remain next to the transfer file.
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST_F(MdbTest, AnExistingFileGetsOnlyTheTablesItLacks) {
  // The expected tables are in creation order, so a table added by OpenMdb stands last: tablepk
  // moves from second to fourth place in nopk.mdb. The creation of longid is tried together with
  // longinfo and not for its own absence, as the last two cases show.
  struct Case {
    const char* file;
    std::initializer_list<const char*> dropped;
    std::string result;
    Strings tables;
  } cases[] = {
      {"complete.mdb", {}, "", {"tableinfo", "tablepk", "longinfo", "longid"}},
      {"nopk.mdb", {"tablepk"}, "", {"tableinfo", "longinfo", "longid", "tablepk"}},
      {"noid.mdb", {"longid"}, "", {"tableinfo", "tablepk", "longinfo"}},
      {"noinfo.mdb",
       {"longinfo"},
       G("创建表longid失败：table \"longid\" already exists在创建longinfo时。"),
       {"tableinfo", "tablepk", "longid", "longinfo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = FileWith(c.file, c.dropped);
    g_mdb.Open(path.c_str());
    // This marker row would be lost if OpenMdb made tableinfo anew. It is written through g_mdb
    // directly, before the call under test.
    g_mdb.Execute("insert into tableinfo(tablename,colno) values('KEEP',1)");
    g_mdb.Close();
    EXPECT_EQ(OpenMdb(path), c.result);
    // An existing file is completed without asking the user.
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(Tables(), c.tables);
    EXPECT_TRUE(MdbTableExists("tablepk"));
    CDaoRecordset rs(&g_mdb);
    rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select * from tableinfo");
    EXPECT_EQ(rs.GetRecordCount(), 1);  // the existing table is left as it was
    rs.Close();
    CloseMdb();
  }
}

TEST_F(MdbTest, TheAnswerNoAndAnEmptyPath) {
  // FileWith returns with the file closed, so it has to be opened again to serve as the file that
  // is open before the failing calls.
  const std::string kept = FileWith("kept.mdb", {});
  ASSERT_EQ(OpenMdb(kept), "");

  EXPECT_EQ(OpenMdb(""), G("文件名不能为空!"));
  EXPECT_TRUE(g_mdb.IsOpen());  // nothing is closed for an empty path

  answer_ = IDNO;
  const std::string missing = Path("missing.mdb");
  EXPECT_EQ(OpenMdb(missing), G("没有该文件!"));
  // The empty path was refused without a question, so the one recorded here belongs to the missing
  // file.
  EXPECT_EQ(questions_.size(), 1u);
  EXPECT_FALSE(g_mdb.IsOpen());  // the file open before is closed, although the new one failed
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A file that is no transfer file is asked about like a missing one; Yes cannot create it.
  const std::string text = Path("text.mdb");
  // The temporary stream closes at the end of the statement, so the text is on disk before OpenMdb
  // looks at it.
  std::ofstream(text) << "no database";
  answer_ = IDYES;
  // Creation refuses a path that is already taken, so a Yes does not replace the user's file.
  EXPECT_EQ(OpenMdb(text), G("不能创建文件") + text + G("：文件已存在"));
  EXPECT_FALSE(g_mdb.IsOpen());
}

TEST_F(MdbTest, CloseMdbWithNothingOpenAndOpenAgainAfterIt) {
  CloseMdb();
  EXPECT_FALSE(g_mdb.IsOpen());
  const std::string a = FileWith("a.mdb", {});
  const std::string b = FileWith("b.mdb", {});
  ASSERT_EQ(OpenMdb(a), "");
  // This table marks file a, so the checks below can tell which of the two files is open.
  g_mdb.Execute("create table only_in_a(x TEXT)");
  ASSERT_EQ(OpenMdb(b), "");  // closes a first
  EXPECT_FALSE(MdbTableExists("only_in_a"));
  CloseMdb();
  ASSERT_EQ(OpenMdb(a), "");
  EXPECT_TRUE(MdbTableExists("only_in_a"));
  // Table names are found without regard to case.
  EXPECT_TRUE(MdbTableExists("ONLY_IN_A"));
  EXPECT_FALSE(MdbTableExists("only in a"));
  EXPECT_TRUE(questions_.empty());
}

TEST_F(MdbTest, AWriteScopeIsVisibleAfterItsCommitAndLeavesOneFile) {
  const std::string path = FileWith("scope.mdb", {});
  ASSERT_EQ(OpenMdb(path), "");
  g_mdb.BeginTrans();
  g_mdb.Execute("insert into longid values(7) ");
  g_mdb.CommitTrans();
  // Closing and reopening shows that the committed row reached the file.
  CloseMdb();
  EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  ASSERT_EQ(OpenMdb(path), "");
  CDaoRecordset rs(&g_mdb);
  rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select curid from longid");
  ASSERT_FALSE(rs.IsEOF());
  // curid is a long field, so its value is read from lVal; the preceding check makes sure that
  // there is a row to read.
  EXPECT_EQ(rs.GetFieldValue(0).lVal, 7);
}

}  // namespace
}  // namespace travik
