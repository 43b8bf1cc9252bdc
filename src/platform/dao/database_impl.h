// The state behind CDaoDatabase, shared by the recordset and table-definition code.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dao/dao.h"
#include "platform/dao/sqlite_statement.h"

namespace travik {

struct CDaoDatabase::Impl {
  sqlite3* db = nullptr;
  std::string path;    // as given (936), for messages
  int scopeDepth = 0;  // open write scopes; the outermost one holds the SQLite transaction
  // The engine's text when the engine itself rolled back the transaction of an open scope
  // (SQLITE_FULL, an I/O error): the scope's commit must then report the loss.
  std::string scopeLost;
  std::vector<std::string> tableNames;  // 936, as GetTableDefCount last listed them

  // Prepares one statement of 936 SQL text; refuses a text holding a second statement.
  SqliteStatement Prepare(const std::string& sql936);
  // Prepares SQL that this client built itself (UTF-8).
  SqliteStatement PrepareOwn(const std::string& sqlUtf8);
  // Runs a statement built by this client (UTF-8) to its end; false with the engine's text.
  bool Run(const std::string& sqlUtf8, std::string* error);
  // After a failed statement: notes a scope that the engine rolled back and starts a new
  // transaction, so that the rest of the call is still one transaction.
  void AfterFailure();
  std::string EngineText() const;
};

// The open database behind db, or CDaoException "not open".
CDaoDatabase::Impl& OpenImpl(CDaoDatabase* db);

// 936 text of an engine message (UTF-8); kept as it is when it has no 936 form.
std::string EngineText936(const char* utf8);
// SQL shown in a message: at most about 120 bytes, cut on a character boundary.
std::string ShownSql(const std::string& sql936);
// Compares two 936 names without regard to ASCII letter case.
bool SameName(std::string_view a, std::string_view b);
// 936 -> UTF-8 for a name or SQL text, or CDaoException.
std::string NameToUtf8(const std::string& name936);
std::string Utf8ToName(const char* utf8);

}  // namespace travik
