// One owner for one prepared SQLite statement.
#pragma once

#include <sqlite3.h>

#include <utility>

namespace travik {

// It can be moved but not copied, so a statement is finalized by one owner.
class SqliteStatement {
 public:
  SqliteStatement() = default;
  explicit SqliteStatement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  // Finalizing null does nothing, so empty and moved-from objects need no test.
  ~SqliteStatement() { sqlite3_finalize(stmt_); }
  SqliteStatement(SqliteStatement&& other) noexcept : stmt_(std::exchange(other.stmt_, nullptr)) {}
  SqliteStatement& operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-move would finalize the statement and keep its pointer.
    if (this != &other) {
      sqlite3_finalize(stmt_);
      stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }
  // Finalizes the statement, unlike sqlite3_reset, which only rewinds it.
  void reset() { *this = SqliteStatement(); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace travik
