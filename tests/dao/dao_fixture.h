// A temporary folder per test, texts in 936, and a look at the file through the plain C API.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dao/dao.h"
#include "platform/host/codepage.h"

namespace travik {

inline std::string G(const char* utf8) {
  return Utf8ToCp936(utf8);
}

// The message of what body throws, or a note that it threw nothing.
template <typename Body>
std::string ThrownMessage(Body body) {
  try {
    body();
  } catch (const CDaoException& e) {
    return e.message();
  }
  return "(nothing thrown)";
}

class DaoFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/travik_dao_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    db_.Close();
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const char* name) const { return (dir_ / name).string(); }

  // A new file with one table of the given fields (name, type, size).
  void CreateTable(const char* table,
                   std::initializer_list<std::tuple<const char*, short, long>> fields) {
    CDaoTableDef def(&db_);
    def.Create(table);
    for (const auto& [name, type, size] : fields) def.CreateField(name, type, size);
    def.Append();
    def.Close();
  }

  // One value straight from the file through the C API, as the engine stores it.
  std::pair<int, std::string> Stored(const std::string& path, const char* sql) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
    std::pair<int, std::string> out{SQLITE_NULL, "(no row)"};
    if (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      out.first = sqlite3_column_type(stmt, 0);
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      out.second = text ? text : "";
    }
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
    return out;
  }

  std::filesystem::path dir_;
  CDaoDatabase db_;
};

}  // namespace travik
