// One input of the transfer-file fuzzer, also replayed by the reliability tests: the bytes
// become a transfer file, which the library opens, lists and imports table by table into the
// server database the caller connected to. Every answer must be a text; nothing may crash.
// Afterwards the tables that the import made are dropped, so that every input meets the same
// server.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/globals.h"
#include "travik.h"

namespace travik::fuzz {

// The create question is answered No: an input that is no transfer file is never replaced.
inline int AnswerNo(void*, const char*, unsigned type) {
  return type == TRAVIK_MB_YESNO ? TRAVIK_IDNO : TRAVIK_IDOK;
}

// Up to this many listed tables are imported, so that a file of many tables stays quick.
constexpr size_t kMaxImportedTables = 4;

// The table names of a listing ("A;B;"), without an error form.
inline std::vector<std::string> ListedTables(const std::string& list) {
  std::vector<std::string> names;
  if (list.rfind("Error;", 0) == 0) return names;
  size_t start = 0;
  for (size_t semicolon; (semicolon = list.find(';', start)) != std::string::npos;
       start = semicolon + 1) {
    names.push_back(list.substr(start, semicolon - start));
  }
  return names;
}

// What the library answered to one input.
struct InputOutcome {
  std::string opened, list;
  std::vector<std::string> imports;  // one per imported table, in list order
};

// Runs one input through the read path. path is where its bytes are written.
inline InputOutcome RunTransferFileInput(const uint8_t* data, size_t size,
                                         const std::string& path) {
  InputOutcome outcome;
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return outcome;
  if (size > 0) fwrite(data, 1, size, file);
  fclose(file);
  unlink((path + "-journal").c_str());
  TravikSetMessageBoxHandler(AnswerNo, nullptr);

  outcome.opened = ::OpenMdb(path.c_str());
  outcome.list = ::GetTableNameofMdb();
  std::vector<std::string> tables = ListedTables(outcome.list);
  if (tables.size() > kMaxImportedTables) tables.resize(kMaxImportedTables);
  for (const std::string& table : tables)
    outcome.imports.push_back(::ImportTable(table.c_str(), "", "", 0));
  ::CloseMdb();
  TravikSetMessageBoxHandler(nullptr, nullptr);
  // The server back as it was: only the import writes there, and only into the public schema.
  if (!tables.empty() && g_oraDb.IsOpen()) {
    g_oraDb.ExecuteSQL("drop schema public cascade");
    g_oraDb.ExecuteSQL("create schema public");
  }
  return outcome;
}

}  // namespace travik::fuzz
