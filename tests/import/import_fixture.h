// What the import tests share: one connection to the program's test server, a fresh transfer
// file per test with message boxes recorded (a create question answered Yes), builders of
// small transfer files through the file's own client, and server tables dropped at the end.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dao/dao.h"

namespace travik::test {

// A text in the library's code page, from a UTF-8 literal.
std::string Cp936(const char* utf8);

// A column as the export records it in tableinfo.
struct RecordedColumn {
  std::string name;
  std::string type;
  int width = 0;
  int precision = 0;
  int scale = 0;
};

using FileValue = std::optional<std::string>;  // nullopt: a null field
using FileRow = std::vector<FileValue>;

class ImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The C export under the library's discipline; its result as text.
  std::string Import(const std::string& source, const std::string& destination = "",
                     const std::string& keyName = "");

  // A table of the transfer file with one field per (name, DAO type): Text fields of 255,
  // Memo, or any other type.
  void MakeFileTable(const std::string& table,
                     const std::vector<std::pair<std::string, short>>& fields);
  // Rows of texts in field order (nullopt: null).
  void AddFileRows(const std::string& table, const std::vector<FileRow>& rows);
  void RecordColumns(const std::string& table, const std::vector<RecordedColumn>& columns);
  void RecordKey(const std::string& table, const std::string& pkname,
                 const std::vector<std::string>& columns);
  void AddPiece(int longid, int pieceorder, const FileValue& content);
  // What the export leaves for a table: its columns in tableinfo, its key in tablepk (named
  // table_PK) and a copy with a Memo field per column holding rows.
  void ExportedTable(const std::string& table, const std::vector<RecordedColumn>& columns,
                     const std::vector<std::string>& key, const std::vector<FileRow>& rows);
  // A statement on the file; the test fails when it fails.
  void FileSql(const std::string& sql);

  // A statement through the server client (Oracle words, 936); the test fails when it fails.
  void Server(const std::string& sql);
  // Drops table on the server (cascade), creates it with ddl through the server client and
  // drops it again when the test ends.
  void CreateServerTable(const std::string& table, const std::string& ddl);
  // Drops name at the end of the test (a table the import creates).
  void DropAtEnd(const std::string& name);
  // A statement through psql (PostgreSQL words, UTF-8); its output lines.
  std::vector<std::string> Psql(const std::string& sql);

  // Message boxes shown since the test began.
  std::vector<std::string> boxes_;

 private:
  std::string dir_;
  std::vector<std::string> dropAtEnd_;
};

}  // namespace travik::test
