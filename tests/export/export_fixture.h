// What the export tests share: one connection to the program's test server, a fresh transfer
// file per test, message boxes recorded (a create question answered Yes), and readers of the
// transfer file through its client.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace travik::test {

// A message in the library's code page, from a UTF-8 literal.
std::string Cp936(const char* utf8);

class ExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Closes the transfer file and opens a new one in its place.
  void NewTransferFile();

  // The C export under the library's discipline; its result as text.
  std::string Export(const std::string& table, const std::string& where = "");

  // Drops table (and whatever depends on it) on the server, creates it with ddl through the
  // server client (Oracle words) and drops it again when the test ends.
  void CreateServerTable(const std::string& table, const std::string& ddl);
  // A statement through the server client; the test fails when it fails.
  void Server(const std::string& sql);
  // A statement through psql (PostgreSQL words, UTF-8); its output.
  std::string Psql(const std::string& sql);
  // Drops name at the end of the test (a table created with psql).
  void DropAtEnd(const std::string& name);

  // The rows of a query on the transfer file: values joined by '|', null as "<null>", one row
  // per element.
  std::vector<std::string> FileRows(const std::string& sql);
  // The fields of a table of the transfer file: "name type size" each.
  std::vector<std::string> FileFields(const std::string& table);
  // Everything of the transfer file that an export may change, as one text.
  std::string FileState();
  // The file's path, and a statement on the file through SQLite itself (for stored forms);
  // rows as FileRows gives them.
  const std::string& FilePath() const { return path_; }
  std::vector<std::string> Sqlite(const std::string& sql);

  // Message boxes shown since the test began.
  std::vector<std::string> boxes_;

  // Sizes for heavy cases are cut when TRAVIK_LIGHT is set (the sanitizer run).
  static bool Light();

 private:
  std::string dir_;
  std::string path_;
  int files_ = 0;
  std::vector<std::string> dropAtEnd_;
};

}  // namespace travik::test
