// Open and Create: what is refused, with which message, and that Open never makes a file.
#include <gtest/gtest.h>

#include <fstream>

#include "dao_fixture.h"

namespace travik {
namespace {

class FileOpen : public DaoFileTest {
 protected:
  void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(FileOpen, RefusesWhatIsNoSoundSqliteFileNamingTheFile) {
  // A real file of several pages, cut after its first page, is a truncated one.
  const std::string good = Path("good.db");
  db_.Create(good.c_str());
  CreateTable("t", {{"m", dbMemo, 0}});
  db_.Execute("create index t_idx on t(m)");
  db_.Close();
  const std::string whole = Bytes(good);
  ASSERT_GT(whole.size(), 4096u);
  Write(Path("cut.db"), whole.substr(0, 4096));
  Write(Path("text.db"),
        "this is not a database, only some text that is long enough to be read"
        " as a header of one hundred bytes or more, and then a little more.");
  Write(Path("short.db"), "SQLite");
  Write(Path("empty.db"), "");
  std::filesystem::create_directory(Path("folder"));

  struct Case {
    const char* file;
    std::string message;
  } cases[] = {
      {"missing.db", "打不开文件%s：文件不存在"},
      {"text.db", "打不开文件%s：不是SQLite数据库文件"},
      {"short.db", "打不开文件%s：不是SQLite数据库文件"},
      {"empty.db", "打不开文件%s：文件是空的，不是SQLite数据库文件"},
      {"cut.db",
       "打不开文件%s：文件不完整（应有" + std::to_string(whole.size()) + "字节，只有4096字节）"},
      {"folder", "打不开文件%s：不是普通文件"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Path(c.file);
    std::string expected = G(c.message.c_str());
    expected.replace(expected.find("%s"), 2, path);
    EXPECT_EQ(ThrownMessage([&] { db_.Open(path.c_str()); }), expected);
    EXPECT_FALSE(db_.IsOpen());
  }
  EXPECT_FALSE(std::filesystem::exists(Path("missing.db")));  // Open never creates
  EXPECT_EQ(ThrownMessage([&] { db_.Open(""); }), G("传输文件的文件名为空"));
  db_.Open(good.c_str());
  EXPECT_TRUE(db_.IsOpen());
}

TEST_F(FileOpen, CreateRefusesAPathThatExists) {
  const std::string path = Path("there.db");
  Write(path, "x");
  EXPECT_EQ(ThrownMessage([&] { db_.Create(path.c_str()); }),
            G("不能创建文件") + path + G("：文件已存在"));
  EXPECT_EQ(Bytes(path), "x");
  // A new file opens again after Close, although no table was made in it.
  const std::string fresh = Path("fresh.db");
  db_.Create(fresh.c_str());
  EXPECT_TRUE(db_.IsOpen());
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  db_.Open(fresh.c_str());
  EXPECT_EQ(db_.GetTableDefCount(), 0);
}

TEST_F(FileOpen, CallsOnAClosedDatabaseThrow) {
  EXPECT_EQ(ThrownMessage([&] { db_.Execute("select 1"); }), G("没有打开的传输文件"));
  EXPECT_EQ(ThrownMessage([&] { db_.GetTableDefCount(); }), G("没有打开的传输文件"));
  CDaoRecordset rs(&db_);
  EXPECT_EQ(ThrownMessage([&] { rs.Open(AFX_DAO_USE_DEFAULT_TYPE, "select 1"); }),
            G("没有打开的传输文件"));
  db_.CommitTrans();  // no scope: nothing to do
  db_.Close();
}

}  // namespace
}  // namespace travik
