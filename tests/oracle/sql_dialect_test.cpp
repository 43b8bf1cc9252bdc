/*
 * Checks two text functions that need no server: one finds a second statement in an SQL text, the
 * other turns Oracle column types in a CREATE TABLE into types the PostgreSQL catalogue knows.
 * Both must tell code from quoted text, and RewriteForServer decides by server kind and statement
 * whether types are rewritten at all.
 */
#include <gtest/gtest.h>

#include "platform/oracle/server_dialect.h"
#include "platform/oracle/sql_tokens.h"

namespace travik {
namespace {

// Whitespace or a comment after the last semicolon is not a statement. Block comments nest as in
// PostgreSQL, a dollar quote ends only at its own tag, and in an E string a backslash keeps the
// next quote from closing it.
TEST(SecondStatement, OnlyASemicolonOutsideQuotesAndCommentsCounts) {
  const struct {
    const char* sql;
    bool second;
  } cases[] = {
      {"select 1 where 1=1; drop table canary", true},
      {"select 1;select 2", true},
      {"select 1;  \n\t", false},
      {"select 1; -- trailing note", false},
      {"select ';' from t", false},
      {"select 'it''s; fine' from t", false},
      {"select \"a;b\" from t", false},
      {"select 1 -- ; drop table x\n from t", false},
      {"select 1 /* ; /* nested ; */ still ; */ from t", false},
      {"select $$;$$, $tag$ ; $$ ; $tag$ from t", false},
      {"select E'\\'; drop' from t", false},
      {"select $$;$$; drop table x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(HoldsSecondStatement(c.sql), c.second) << c.sql;
}

// Only the type words change; the case of names, tabs and line breaks stay as they were. INTEGER
// becomes numeric(38,0), the national types lose their n, and RAW(16) loses its length because the
// catalogue type takes none here.
TEST(CreateTableTypes, OracleWordsBecomeCatalogueTypes) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"CREATE TABLE T(A NUMBER(10,2), B VARCHAR2(20), C LONG RAW)",
       "CREATE TABLE T(A numeric(10,2), B varchar(20), C oracle.\"LONG RAW\")"},
      {"create table longinfo(longid number(10,0),pieceorder number(10,0),\t\tpiececontent "
       "varchar2(1000),constraint longinof_pk primary key(longid,pieceorder))",
       "create table longinfo(longid numeric(10,0),pieceorder numeric(10,0),\t\tpiececontent "
       "varchar(1000),constraint longinof_pk primary key(longid,pieceorder))"},
      {"CREATE TABLE T(\r\n\tA\tNUMBER,\r\n\tB\tINTEGER,\r\n\tC\tFLOAT,\r\n\tD\tDATE)",
       "CREATE TABLE T(\r\n\tA\tnumeric,\r\n\tB\tnumeric(38,0),\r\n\tC\tdouble precision,\r\n"
       "\tD\toracle.\"DATE\")"},
      {"create table t(a nvarchar2(5), b nchar(2), c char(1), d varchar(9), e number(7))",
       "create table t(a varchar(5), b char(2), c char(1), d varchar(9), e numeric(7))"},
      {"create table t(a long, b raw(16), c clob, d blob, e datetime)",
       "create table t(a oracle.\"LONG\", b oracle.\"RAW\", c oracle.\"CLOB\", d oracle.\"BLOB\", "
       "e oracle.\"DATE\")"},
      // Quoted names and literals stay, as do names in a key list.
      {"create table t(\"NUMBER\" number, b varchar2(5) default 'DATE')",
       "create table t(\"NUMBER\" numeric, b varchar(5) default 'DATE')"},
      {"create table t(a date, primary key(a))",
       "create table t(a oracle.\"DATE\", primary key(a))"},
  };
  for (const auto& c : cases) EXPECT_EQ(RewriteCreateTableTypes(c.in), c.out) << c.in;
}

TEST(CreateTableTypes, OtherStatementsAndOracleServersAreUnchanged) {
  // Type words used as plain names stay, because this is not a CREATE TABLE.
  EXPECT_EQ(RewriteForServer(ServerKind::kPostgreSql, "select number from date"),
            "select number from date");
  EXPECT_EQ(RewriteForServer(ServerKind::kPostgreSql, "insert into t values('NUMBER(1)')"),
            "insert into t values('NUMBER(1)')");
  // The same kind of statement would be rewritten for PostgreSQL; an Oracle server gets it as
  // written.
  EXPECT_EQ(RewriteForServer(ServerKind::kOracle, "create table t(a number(1))"),
            "create table t(a number(1))");
}

}  // namespace
}  // namespace travik
