// CDaoRecordset: one prepared query, stepped row by row. A query whose every column comes from
// one table ("select * from t", "select a,b from t") also takes new rows into that table,
// through one INSERT prepared on the first AddNew and reused for every row.
#include <sqlite3.h>

#include <cstring>

#include "platform/dao/dao.h"
#include "platform/dao/dao_messages.h"
#include "platform/dao/database_impl.h"
#include "platform/dao/field_types.h"

namespace travik {
namespace {

// One result column. Its place in Impl::columns is also the column number that SQLite uses for the
// query.
struct Column {
  std::string name;  // 936, as the query names it
  FieldType type;
  bool declared = false;  // false: an expression; the value's storage class gives its type
  int param = 0;          // its parameter in the INSERT, 0 when not a column of the table
};

}  // namespace

// The state behind one recordset. Reading and adding use separate statements, so filling in a new
// row does not move the query from its current row.
struct CDaoRecordset::Impl {
  CDaoDatabase* owner = nullptr;
  SqliteStatement query;
  std::string sql;  // 936
  // True also before Open and after Close; only Step sets it to false, when there is a row to
  // read.
  bool eof = true;
  std::vector<Column> columns;
  // -1 means not counted yet. GetRecordCount fills it in, Update and Close set it back.
  long count = -1;
  std::string table;                     // UTF-8; empty when the query takes no new rows
  // The name at position p belongs to parameter p + 1, because SQLite numbers parameters from 1.
  std::vector<std::string> insertNames;  // UTF-8 origin names, in parameter order
  SqliteStatement insert;
  bool adding = false;
  std::string refused;  // why the new row cannot be stored (a value that did not fit)

  // Moves to the next row or to the end. Reaching the end resets the query but keeps it, so the
  // recordset stays open with eof set; a failure also ends the reading and then throws.
  void Step() {
    const int rc = sqlite3_step(query.get());
    if (rc == SQLITE_ROW) {
      eof = false;
      return;
    }
    eof = true;
    // Fetched before the reset and AfterFailure, so that it describes this step and not a later
    // call on the connection.
    const std::string engine = OpenImpl(owner).EngineText();
    sqlite3_reset(query.get());  // a finished read holds no lock and no table
    if (rc != SQLITE_DONE) {
      OpenImpl(owner).AfterFailure();
      throw CDaoException(Format(kDaoSqlFailed, ShownSql(sql).c_str(), engine.c_str()));
    }
  }

  // When two columns have the same name the first one wins, and the other can be reached only by
  // its index. A null name is looked up as an empty one.
  int FindColumn(const char* name) const {
    const std::string wanted = name ? name : "";
    for (size_t i = 0; i < columns.size(); ++i)
      if (SameName(columns[i].name, wanted)) return static_cast<int>(i);
    throw CDaoException(Format(kDaoNoSuchField, wanted.c_str(), ShownSql(sql).c_str()));
  }

  void CheckIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= columns.size())
      throw CDaoException(Format(kDaoFieldIndex, index, ShownSql(sql).c_str()));
  }

  void RequireOpen() const {
    if (!query) throw CDaoException(Format(kDaoNoCurrentRow, ShownSql(sql).c_str()));
  }

  std::string FieldName(int index) const {
    return EngineText936(table.c_str()) + "." + columns[static_cast<size_t>(index)].name;
  }

  COleVariant Read(int index) {
    RequireOpen();
    CheckIndex(index);
    // SQLite's column functions are defined only while the statement stands on a row, so this test
    // must come before the type is asked for.
    if (eof) throw CDaoException(Format(kDaoNoCurrentRow, ShownSql(sql).c_str()));
    const Column& c = columns[static_cast<size_t>(index)];
    // For an expression the type is taken anew from each value, so it can differ from row to row.
    const FieldType type =
        c.declared ? c.type : FieldTypeOfStorage(sqlite3_column_type(query.get(), index));
    return ReadVariant(query.get(), index, type, table.empty() ? c.name : FieldName(index));
  }

  // The parameter of column index in the pending new row, or CDaoException.
  int ParamFor(int index) {
    CheckIndex(index);
    if (!adding) throw CDaoException(Format(kDaoNoNewRow, ShownSql(sql).c_str()));
    const int param = columns[static_cast<size_t>(index)].param;
    if (param == 0) throw CDaoException(Format(kDaoNotUpdatable, ShownSql(sql).c_str()));
    return param;
  }

  // Finds the parameter and hands it to bind with the column's type and its name for messages. A
  // caller that catches the refusal and still calls Update gets it again instead of a row with a
  // null in that field. Errors from ParamFor are not remembered, as nothing was to be bound.
  template <typename Bind>
  void Set(int index, Bind bind) {
    const int param = ParamFor(index);
    try {
      bind(insert.get(), param, columns[static_cast<size_t>(index)].type, FieldName(index));
    } catch (const CDaoException& e) {
      refused = e.message();  // the row is not stored: Update reports the same refusal
      throw;
    }
  }
};

CDaoRecordset::CDaoRecordset(CDaoDatabase* db) : impl_(std::make_unique<Impl>()) {
  impl_->owner = db;
}

CDaoRecordset::~CDaoRecordset() = default;

// Prepares the query, decides whether it can take new rows and steps to the first one, so a caller
// can read at once unless IsEOF is true. The old query is closed first; if preparing the new one
// fails, the recordset stays closed.
void CDaoRecordset::Open(int, const char* sql, int) {
  Close();
  CDaoDatabase::Impl& db = OpenImpl(impl_->owner);
  Impl& r = *impl_;
  r.sql = sql ? sql : "";
  SqliteStatement stmt = db.Prepare(r.sql);
  const int n = sqlite3_column_count(stmt.get());
  std::vector<Column> columns(static_cast<size_t>(n));
  std::string table;
  bool oneTable = n > 0;
  for (int i = 0; i < n; ++i) {
    Column& c = columns[static_cast<size_t>(i)];
    c.name = Utf8ToName(sqlite3_column_name(stmt.get(), i));
    c.type = FieldTypeOfDecl(sqlite3_column_decltype(stmt.get(), i), &c.declared);
    const char* t = sqlite3_column_table_name(stmt.get(), i);
    const char* origin = sqlite3_column_origin_name(stmt.get(), i);
    // An expression has no table or origin name. Tables outside main do not qualify either: the
    // INSERT made in AddNew gives the table name without its database.
    if (!t || !origin || sqlite3_column_database_name(stmt.get(), i) == nullptr ||
        std::string(sqlite3_column_database_name(stmt.get(), i)) != "main") {
      oneTable = false;
      continue;
    }
    if (i == 0) table = t;
    if (table != t) oneTable = false;
  }
  if (oneTable) {
    r.table = table;
    for (int i = 0; i < n; ++i) {
      const std::string origin = sqlite3_column_origin_name(stmt.get(), i);
      // A column selected twice shares one parameter: "select a,b,a" gives insertNames a, b and
      // the parameters 1, 2, 1. The INSERT then names each column once, and the value set last for
      // a is the one stored.
      size_t p = 0;
      while (p < r.insertNames.size() && r.insertNames[p] != origin) ++p;
      if (p == r.insertNames.size()) r.insertNames.push_back(origin);
      columns[static_cast<size_t>(i)].param = static_cast<int>(p + 1);
    }
  }
  r.columns = std::move(columns);
  r.query = std::move(stmt);
  try {
    r.Step();
  } catch (...) {
    Close();
    throw;
  }
}

// Keeps owner and sql: Open can be called again, and messages about a closed recordset can still
// show its query.
void CDaoRecordset::Close() {
  Impl& r = *impl_;
  r.insert.reset();
  r.query.reset();
  r.columns.clear();
  r.insertNames.clear();
  r.table.clear();
  r.eof = true;
  r.count = -1;
  r.adding = false;
  r.refused.clear();
}

bool CDaoRecordset::IsOpen() const {
  return static_cast<bool>(impl_->query);
}
bool CDaoRecordset::IsEOF() const {
  return impl_->eof;
}

void CDaoRecordset::MoveNext() {
  impl_->RequireOpen();
  if (impl_->eof) throw CDaoException(Format(kDaoNoCurrentRow, ShownSql(impl_->sql).c_str()));
  impl_->Step();
}

// Counts by running the query a second time inside a count(*), which leaves the current row where
// it is. The result is kept until Update or Close.
long CDaoRecordset::GetRecordCount() {
  Impl& r = *impl_;
  r.RequireOpen();
  if (r.count >= 0) return r.count;
  CDaoDatabase::Impl& db = OpenImpl(r.owner);
  // A semicolon at the end would be a syntax error inside the parentheses.
  std::string inner = r.sql;
  while (!inner.empty() && std::strchr(" \t\r\n;", inner.back())) inner.pop_back();
  // The line break ends a "--" comment at the end of the query, which would otherwise swallow the
  // closing parenthesis.
  SqliteStatement stmt = db.Prepare("select count(*) from (" + inner + "\n)");
  const int rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) {
    db.AfterFailure();
    throw CDaoException(Format(kDaoSqlFailed, ShownSql(r.sql).c_str(), db.EngineText().c_str()));
  }
  r.count = static_cast<long>(sqlite3_column_int64(stmt.get(), 0));
  return r.count;
}

short CDaoRecordset::GetFieldCount() {
  impl_->RequireOpen();
  return static_cast<short>(impl_->columns.size());
}

void CDaoRecordset::GetFieldInfo(int index, CDaoFieldInfo& info, unsigned) {
  Impl& r = *impl_;
  r.RequireOpen();
  r.CheckIndex(index);
  const Column& c = r.columns[static_cast<size_t>(index)];
  info.m_strName = c.name;
  FieldType type = c.type;
  // Without a declared type the current value decides; at the end there is no value, and the
  // column is reported as Memo.
  if (!c.declared)
    type = r.eof ? MakeFieldType(dbMemo, 0)
                 : FieldTypeOfStorage(sqlite3_column_type(r.query.get(), index));
  info.m_nType = type.daoType;
  info.m_lSize = type.size;
  info.m_lAttributes = 0;
}

void CDaoRecordset::GetFieldValue(const char* name, COleVariant& value) {
  // Tested before the name is looked up: a closed recordset has no columns, so FindColumn would
  // report a missing field instead.
  impl_->RequireOpen();
  value = impl_->Read(impl_->FindColumn(name));
}
void CDaoRecordset::GetFieldValue(int index, COleVariant& value) {
  value = impl_->Read(index);
}
COleVariant CDaoRecordset::GetFieldValue(const char* name) {
  impl_->RequireOpen();
  return impl_->Read(impl_->FindColumn(name));
}
COleVariant CDaoRecordset::GetFieldValue(int index) {
  return impl_->Read(index);
}

// Starts an empty new row. Calling it again before Update drops the values set so far, together
// with any remembered refusal.
void CDaoRecordset::AddNew() {
  Impl& r = *impl_;
  r.RequireOpen();
  CDaoDatabase::Impl& db = OpenImpl(r.owner);
  if (r.table.empty()) throw CDaoException(Format(kDaoNotUpdatable, ShownSql(r.sql).c_str()));
  if (!r.insert) {
    std::string names, params;
    for (size_t i = 0; i < r.insertNames.size(); ++i) {
      names += (i ? "," : "") + QuoteName(r.insertNames[i]);
      params += i ? ",?" : "?";
    }
    r.insert = db.PrepareOwn("INSERT INTO " + QuoteName(r.table) + "(" + names + ") VALUES(" +
                             params + ")");
  }
  // SQLite accepts no new bindings on a statement that has been stepped and not reset.
  sqlite3_reset(r.insert.get());
  sqlite3_clear_bindings(r.insert.get());  // a field not set stays null
  r.adding = true;
  r.refused.clear();
}

void CDaoRecordset::SetFieldValue(const char* name, const COleVariant& value) {
  impl_->RequireOpen();
  impl_->Set(impl_->FindColumn(name),
             [&](sqlite3_stmt* s, int p, const FieldType& t, const std::string& f) {
               BindVariant(s, p, t, value, f);
             });
}

void CDaoRecordset::SetFieldValue(const char* name, const char* text) {
  impl_->RequireOpen();
  SetFieldValue(impl_->FindColumn(name), text);
}

void CDaoRecordset::SetFieldValue(int index, const char* text) {
  impl_->RequireOpen();
  // A null pointer stores a null, while an empty text is still a value and goes through BindText.
  const std::string value = text ? text : "";
  impl_->Set(index, [&](sqlite3_stmt* s, int p, const FieldType& t, const std::string& f) {
    if (text)
      BindText(s, p, t, value, f);
    else
      sqlite3_bind_null(s, p);
  });
}

void CDaoRecordset::Update() {
  Impl& r = *impl_;
  r.RequireOpen();
  CDaoDatabase::Impl& db = OpenImpl(r.owner);
  if (!r.adding) throw CDaoException(Format(kDaoNoNewRow, ShownSql(r.sql).c_str()));
  // Cleared before anything below can fail, so after a refused or failed row the caller has to
  // start again with AddNew.
  r.adding = false;
  if (!r.refused.empty()) throw CDaoException(std::exchange(r.refused, std::string()));
  const int rc = sqlite3_step(r.insert.get());
  if (rc != SQLITE_DONE) {
    const std::string engine = db.EngineText();
    sqlite3_reset(r.insert.get());
    db.AfterFailure();
    throw CDaoException(
        Format(kDaoInsertFailed, EngineText936(r.table.c_str()).c_str(), engine.c_str()));
  }
  sqlite3_reset(r.insert.get());
  sqlite3_clear_bindings(r.insert.get());
  // The new row may belong to the query's result, so the next GetRecordCount counts again.
  r.count = -1;
}

}  // namespace travik
