// Transfer files made to hurt: unreadable ones, bookkeeping tables of the wrong layout, names
// and type words meant to reach SQL, pieces that are not what the export writes, and a schema
// with triggers and views. Every call answers with a text and nothing crashes; nothing in the
// file runs; nothing of the file's text reaches the server as SQL of its own: a canary table
// survives and the server's statement log shows only statements of the library's own forms.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "reliability/reliability_fixture.h"
#include "support/pg_server.h"
#include "travik.h"

namespace travik::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first words of the statements that the library sends, in its own forms.
bool IsLibraryStatement(const std::string& statement) {
  static const char* const kForms[] = {
      "select ", "declare travik_cursor_", "fetch forward ", "close travik_cursor_", "insert into ",
      "create table ", "alter table ", "drop table longinfo", "delete from longinfo", "set ",
      "begin", "commit", "rollback",
      // psqlODBC frees its prepared statements itself.
      "deallocate \"_plan"};
  const std::string text = Lower(statement);
  for (const char* form : kForms)
    if (text.rfind(form, 0) == 0) return true;
  return false;
}

struct Outcome {
  std::string open, list, importAll, importTable, exportTable;
};

class HostileFileTest : public ReliabilityTest {
 protected:
  void SetUp() override {
    ReliabilityTest::SetUp();
    CreateServerTable("CANARY", "create table canary(id integer)");
    Psql("insert into canary values(1)");
    CreateServerTable("HF_SRC",
                      "create table hf_src(id integer primary key, name varchar(20), photo bytea)");
    Psql("insert into hf_src values(1,'one','\\x0aff'),(2,'two',null),(3,'three','\\x00')");
    DropAtEnd("HF_SRC_DST");
    DropAtEnd("T");
    base_ = NewTransferFile("base.mdb");
    EXPECT_EQ(Export("hf_src"), "");
    ::CloseMdb();
    backend_ = LibraryBackendPid();
    MarkServerLog();
  }
  void TearDown() override {
    // The canary survived, and no statement of the library's named it or was of another form.
    EXPECT_THAT(Psql("select id from canary"), ElementsAre("1"));
    for (const std::string& statement : LibraryStatementsSinceMark(backend_)) {
      EXPECT_THAT(Lower(statement), Not(HasSubstr("canary"))) << statement;
      EXPECT_TRUE(IsLibraryStatement(statement)) << statement;
    }
    ReliabilityTest::TearDown();
  }

  // A copy of the valid base file, changed by sql (run through SQLite itself). Without the
  // copy of HF_SRC unless keepCopy, so that ImportAll reaches the file's other tables.
  // The bookkeeping tables are made again without types or checks: a file from elsewhere
  // need not keep to what the library's own files enforce.
  std::string BaseWith(const std::string& name, const std::string& sql, bool keepCopy = false) {
    const std::string path = Dir() + "/" + name;
    std::filesystem::copy_file(base_, path, std::filesystem::copy_options::overwrite_existing);
    SqliteExec(path, std::string(keepCopy ? "" : "drop table HF_SRC;") +
                         "alter table tableinfo rename to old_tableinfo;"
                         "create table tableinfo(tablename, colname, coltype, colno, width, "
                         "scale, precision);"
                         "insert into tableinfo select * from old_tableinfo;"
                         "drop table old_tableinfo;"
                         "alter table tablepk rename to old_tablepk;"
                         "create table tablepk(tablename, pkname, colno, colname);"
                         "insert into tablepk select * from old_tablepk; drop table old_tablepk;"
                         "alter table longinfo rename to old_longinfo;"
                         "create table longinfo(longid, pieceorder, piececontent);"
                         "insert into longinfo select * from old_longinfo;"
                         "drop table old_longinfo;" +
                         sql);
    return path;
  }

  // Every export that reads the file, in a host's order. The create question is answered No.
  Outcome Sweep(const std::string& path, const std::string& table) {
    answerNo_ = true;
    Outcome o;
    o.open = ::OpenMdb(path.c_str());
    o.list = ::GetTableNameofMdb();
    o.importTable = ::ImportTable(table.c_str(), "hf_src_dst", "hf_src_dst_pk", 0);
    Psql("drop table if exists hf_src_dst");
    o.importAll = ::ImportAll(0);
    o.exportTable = Export("hf_src");
    ::CloseMdb();
    answerNo_ = false;
    return o;
  }

  std::string base_;
  int backend_ = -1;
};

// A file that the engine cannot open is never created over, written or run; every call says so.
TEST_F(HostileFileTest, UnreadableFiles) {
  const std::string valid = Slurp(base_);
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> make;  // path -> made path
  };
  const Case cases[] = {
      {"truncated to half",
       [&](const std::string& p) {
         Spit(p, valid.substr(0, valid.size() / 2));
         return p;
       }},
      {"cut inside the header",
       [&](const std::string& p) {
         Spit(p, valid.substr(0, 60));
         return p;
       }},
      {"random bytes",
       [&](const std::string& p) {
         Spit(p, RandomBytes(8192, 7));
         return p;
       }},
      {"empty",
       [&](const std::string& p) {
         Spit(p, "");
         return p;
       }},
      {"a directory",
       [&](const std::string& p) {
         std::filesystem::create_directory(p);
         return p;
       }},
      {"the schema page overwritten",
       [&](const std::string& p) {
         Spit(p, valid.substr(0, 100) + RandomBytes(valid.size() - 100, 9));
         return p;
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make(Dir() + "/unreadable" + std::to_string(++n) + ".mdb");
    const bool isDirectory = std::filesystem::is_directory(path);
    const std::string bytes = isDirectory ? "" : Slurp(path);
    boxes_.clear();
    Outcome o = Sweep(path, "HF_SRC");
    EXPECT_EQ(o.open, Cp936("没有该文件!"));
    EXPECT_THAT(boxes_, ElementsAre(Cp936("打不开文件") + path + Cp936("，要创建一个新的吗")));
    EXPECT_THAT(o.list, StartsWith("Error;"));
    EXPECT_THAT(o.importAll, StartsWith("Error;"));
    EXPECT_EQ(o.importTable, Cp936("没有打开的传输文件"));
    EXPECT_EQ(o.exportTable, Cp936("没有打开传输文件，不能导出表HF_SRC!"));
    if (!isDirectory) {
      EXPECT_EQ(Slurp(path), bytes);
    }
  }
}

// Files that open but whose tables are not what the export writes. T is a user table with
// one row; its bookkeeping rows are changed or its bookkeeping tables have another layout.
TEST_F(HostileFileTest, BookkeepingOfTheWrongLayout) {
  const std::string t =
      "create table T(ID text, NAME text);"
      "insert into T values('1','one');"
      "insert into tableinfo values('T','ID','NUMBER',1,22,0,10),('T','NAME','VARCHAR2',2,20,0,0);"
      "insert into tablepk values('T','T_PK',1,'ID');";
  using M = testing::Matcher<std::string>;
  const M ok = testing::Eq("");
  struct Case {
    const char* what;
    std::string sql;
    M open, import, exportTable;
  };
  const Case cases[] = {
      {"tableinfo without colno",
       t + "drop table tableinfo; create table tableinfo(tablename text, colname text, "
           "coltype text, width integer, scale integer, precision integer);"
           "insert into tableinfo values('T','ID','NUMBER',22,0,10);",
       ok, HasSubstr("no such column: colno"), HasSubstr(Cp936("记录集没有字段colno"))},
      {"tableinfo with a text for a number",
       t + "update tableinfo set width='wide', precision='x; drop table canary' "
           "where tablename='T';",
       ok, StartsWith(Cp936("不能创建表HF_SRC_DST,错误")), ok},
      {"tableinfo with numbers far out of range",
       t + "update tableinfo set width=99999999999, precision=-5, scale=-99999999999 "
           "where tablename='T';",
       ok, StartsWith(Cp936("不能创建表HF_SRC_DST,错误")), ok},
      {"tablepk without colname",
       t + "drop table tablepk; create table tablepk(tablename text, pkname text, colno int);"
           "insert into tablepk values('T','T_PK',1);",
       ok, HasSubstr("no such column: colname"), HasSubstr(Cp936("记录集没有字段colname"))},
      {"tablepk naming a column the table lacks",
       t + "update tablepk set colname='NOSUCH' where tablename='T';", ok,
       StartsWith(Cp936("不能创建表HF_SRC_DST的主键,错误")), ok},
      {"longinfo without piececontent and longid with a text",
       t + "drop table longinfo; create table longinfo(longid int, pieceorder int);"
           "drop table longid; create table longid(curid text); insert into longid values('x');",
       ok, ok, HasSubstr("table longinfo has no column named piececontent")},
      {"bookkeeping tables missing", t + "drop table tablepk; drop table longinfo;",
       testing::Eq(Cp936("创建表longid失败：table \"longid\" already exists在创建longinfo时。")),
       testing::Eq(Cp936("没有要导入表T的主键信息!")), ok},
      // Views do not run: the probe cannot read it, its creation fails, and every read of it
      // fails with the engine's text.
      {"a bookkeeping table as a view",
       t + "drop table tablepk; create view tablepk as select 'T' tablename, 'T_PK' pkname, "
           "1 colno, 'ID' colname;",
       testing::Eq(Cp936("创建表tablepk失败：view \"tablepk\" already exists在创建tablepk时。")),
       HasSubstr("access to view \"tablepk\" prohibited"),
       HasSubstr("cannot modify tablepk because it is a view")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = BaseWith("layout" + std::to_string(++n) + ".mdb", c.sql);
    Outcome o = Sweep(path, "T");
    EXPECT_THAT(o.open, c.open);
    EXPECT_EQ(o.list, "T;");
    EXPECT_THAT(o.importTable, c.import);
    EXPECT_THAT(o.exportTable, c.exportTable);
    EXPECT_EQ(IntegrityCheck(path), "ok");
    Psql("drop table if exists t");
  }
  EXPECT_THAT(LibraryStatementsSinceMark(backend_), Not(IsEmpty()));
}

// Names and type words from the file that would change the SQL they are pasted into.
TEST_F(HostileFileTest, NamesAndTypeWordsMeantForSql) {
  struct Case {
    const char* what;
    std::string sql;
    std::string table;  // the source to import
    std::string import, importAll;
  };
  auto table = [](const std::string& name, const std::string& column, const std::string& type,
                  const std::string& pkname) {
    auto q = [](const std::string& text) {
      std::string out = "'";
      for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
      return out + "'";
    };
    auto qn = [](const std::string& text) {
      std::string out = "\"";
      for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      return out + "\"";
    };
    return "create table " + qn(name) + "(" + qn(column) + " text);insert into " + qn(name) +
           " values('1');insert into tableinfo values(" + q(name) + "," + q(column) + "," +
           q(type) + ",1,10,0,0);insert into tablepk values(" + q(name) + "," + q(pkname) + ",1," +
           q(column) + ");";
  };
  auto refused = [](const char* whatUtf8, const std::string& name) {
    return Cp936(whatUtf8) + Cp936("“") + name +
           Cp936("”不能用：名字须以字母开头，只含字母、数字、_、$或#，最长128字节!");
  };
  const std::string column = "ID VARCHAR2(5)); DROP TABLE CANARY; --";
  const std::string key = "P PRIMARY KEY(ID)); DROP TABLE CANARY; --";
  const std::string type = "VARCHAR2(5)); DROP TABLE CANARY; --";
  const Case cases[] = {
      {"table name with a quote", table("A'B", "ID", "VARCHAR2", "P"), "A'B",
       refused("要导入的表名", "A'B"), refused("要导入的表名", "A'B")},
      {"table name with a blank", table("A B", "ID", "VARCHAR2", "P"), "A B",
       refused("要导入的表名", "A B"), refused("要导入的表名", "A B")},
      // The listing separates names with ";", so ImportAll asks for the table A.
      {"table name with a semicolon", table("A;B", "ID", "VARCHAR2", "P"), "A;B",
       refused("要导入的表名", "A;B"), Cp936("没有要导入的表的信息!")},
      {"table name with a comment", table("A--B", "ID", "VARCHAR2", "P"), "A--B",
       refused("要导入的表名", "A--B"), refused("要导入的表名", "A--B")},
      {"table name that ends a statement", table("X; DROP TABLE CANARY", "ID", "VARCHAR2", "P"),
       "X; DROP TABLE CANARY", refused("要导入的表名", "X; DROP TABLE CANARY"),
       Cp936("没有要导入的表的信息!")},
      {"column name that ends the statement", table("T", column, "VARCHAR2", "P"), "T",
       refused("表T的列名", column), refused("表T的列名", column)},
      {"column name with a quote", table("T", "I'D", "VARCHAR2", "P"), "T",
       refused("表T的列名", "I'D"), refused("表T的列名", "I'D")},
      // The caller's key name replaces the recorded one; ImportAll passes none.
      {"key name that adds a statement", table("T", "ID", "VARCHAR2", key), "T", "",
       refused("表T的主键约束名", key)},
      {"type word that ends the statement", table("T", "ID", type, "P"), "T",
       Cp936("不能处理类型") + type, Cp936("不能处理类型") + type},
      {"type word RAW", table("T", "ID", "RAW", "P"), "T", Cp936("不能处理类型RAW"),
       Cp936("不能处理类型RAW")},
      {"type word in lower case", table("T", "ID", "number", "P"), "T", Cp936("不能处理类型number"),
       Cp936("不能处理类型number")},
      {"empty type word", table("T", "ID", "", "P"), "T", Cp936("不能处理类型"),
       Cp936("不能处理类型")},
      {"type word with a size", table("T", "ID", "VARCHAR2(10)", "P"), "T",
       Cp936("不能处理类型VARCHAR2(10)"), Cp936("不能处理类型VARCHAR2(10)")},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = BaseWith("names" + std::to_string(++n) + ".mdb", c.sql);
    Outcome o = Sweep(path, c.table);
    EXPECT_EQ(o.list, c.table + ";");
    EXPECT_EQ(o.importTable, c.import);
    EXPECT_EQ(o.importAll, c.importAll);
    Psql("drop table if exists t");
  }
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Pieces that the export does not write. The file's copy of HF_SRC keeps the id 1 in the PHOTO
// field of row 1, whose piece is replaced; every box is answered OK and the upload goes on.
TEST_F(HostileFileTest, PiecesThatAreNotTheExports) {
  const std::string bad = Cp936("解码出错!");
  struct Case {
    const char* what;
    std::string piece;  // SQL for the new piececontent
    std::string photo;  // what row 1 holds on the server afterwards, as hex ("?": not looked at)
    long boxes;
  };
  const Case cases[] = {
      {"not hexadecimal", "'zz'", "00", 2},
      {"odd length", "'abc'", "ab", 1},
      {"upper and lower case", "'AbCd'", "abcd", 0},
      {"longer than 1000 digits", "'" + Repeat("ab", 600) + "'", Repeat("ab", 600), 0},
      {"much longer and odd", "'" + Repeat("0f", 2500) + "1'", Repeat("0f", 2500), 1},
      // Of its 23 characters 7 are digits; the other 16 and the odd end are refused.
      {"SQL in a piece", "''');drop table canary;--'", "?", 17},
      // A null piece is an empty one: the value is there, with no bytes.
      {"a null piece", "null", "", 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        BaseWith("pieces" + std::to_string(++n) + ".mdb",
                 "update longinfo set piececontent=" + c.piece + " where longid=1;", true);
    boxes_.clear();
    ASSERT_STREQ(::OpenMdb(path.c_str()), "");
    EXPECT_EQ(Import("HF_SRC", "HF_SRC_DST", "HF_SRC_DST_PK"), "");
    ::CloseMdb();
    const std::vector<std::string> photo =
        Psql("select 'x'||coalesce(encode(photo,'hex'),'<null>') from hf_src_dst where id=1");
    ASSERT_EQ(photo.size(), 1u);
    if (c.photo != "?") {
      EXPECT_EQ(photo[0], "x" + c.photo);
    }
    EXPECT_EQ(std::count(boxes_.begin(), boxes_.end(), bad), c.boxes);
    // The other rows are as the export left them.
    EXPECT_THAT(Psql("select id, coalesce(encode(photo,'hex'),'<null>') from hf_src_dst "
                     "where id<>1 order by id"),
                ElementsAre("2|<null>", "3|00"));
    Psql("drop table hf_src_dst");
  }
}

// Triggers and views in the file never run: every trigger would leave a row in evidence.
TEST_F(HostileFileTest, TriggersAndViewsNeverRun) {
  // A view the import would read as a table of the file, and its bookkeeping rows.
  std::string sql =
      "create table evidence(what text);"
      "create view V as select 1 ID, (select count(*) from evidence) N;"
      "insert into tableinfo values('V','ID','NUMBER',1,22,0,10);"
      "insert into tablepk values('V','V_PK',1,'ID');";
  for (const char* table : {"tableinfo", "tablepk", "longinfo", "longid", "HF_SRC"}) {
    for (const char* event : {"insert", "update", "delete"}) {
      sql += std::string("create trigger ") + table + "_" + event + " after " + event + " on " +
             table + " begin insert into evidence values('" + table + " " + event + "'); end;";
    }
  }
  const std::string path = BaseWith("triggers.mdb", sql, true);
  Outcome o = Sweep(path, "HF_SRC");
  EXPECT_EQ(o.importTable, "");
  EXPECT_EQ(o.exportTable, "");
  ASSERT_STREQ(::OpenMdb(path.c_str()), "");
  DropAtEnd("V_DST");
  const std::string view = Import("V", "V_DST", "V_DST_PK");
  ::CloseMdb();
  EXPECT_THAT(SqliteRows(path, "select * from evidence"), IsEmpty());
  EXPECT_THAT(Psql("select count(*) from v_dst"), ElementsAre("0")) << view;
}

}  // namespace
}  // namespace travik::test
