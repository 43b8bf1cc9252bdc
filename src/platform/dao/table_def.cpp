// CDaoTableDef: a new table is gathered in memory and written by Append in one CREATE TABLE
// (its primary index as a named PRIMARY KEY, other indexes as CREATE INDEX), inside a
// savepoint, so that a failed Append leaves nothing behind. An existing table (Open) takes a
// new field at once, through ALTER TABLE ADD COLUMN.
#include <sqlite3.h>

#include "platform/dao/dao.h"
#include "platform/dao/dao_messages.h"
#include "platform/dao/database_impl.h"
#include "platform/dao/field_types.h"

namespace travik {
namespace {

struct Field {
  std::string name;  // 936
  FieldType type;
};

}  // namespace

// While isNew is true, fields is a plan held only in memory; once it is false, CreateField changes
// the table in the file.
struct CDaoTableDef::Impl {
  CDaoDatabase* owner = nullptr;
  bool open = false;
  bool isNew = false;
  std::string name;  // 936; for an existing table, as the file spells it
  std::vector<Field> fields;
  std::vector<CDaoIndexInfo> indexes;

  void RequireOpen() const {
    if (!open) throw CDaoException(kDaoTableDefNotOpen.str());
  }

  // The stored fields of an existing table, in their order.
  void LoadFields() {
    CDaoDatabase::Impl& db = OpenImpl(owner);
    SqliteStatement stmt = db.PrepareOwn("SELECT name, type FROM pragma_table_info(?1)");
    const std::string table = NameToUtf8(name);
    sqlite3_bind_text(stmt.get(), 1, table.c_str(), -1, SQLITE_TRANSIENT);
    fields.clear();
    // Outlives the loop, so that a failed read can be told from the end of the list.
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
      fields.push_back(
          {Utf8ToName(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))),
           FieldTypeOfDecl(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1)))});
    }
    if (rc != SQLITE_DONE)
      throw CDaoException(Format(kDaoEngineFailed, name.c_str(), db.EngineText().c_str()));
  }
};

CDaoTableDef::CDaoTableDef(CDaoDatabase* db) : impl_(std::make_unique<Impl>()) {
  impl_->owner = db;
}

CDaoTableDef::~CDaoTableDef() = default;

void CDaoTableDef::Create(const char* name, long, const char*, const char*) {
  OpenImpl(impl_->owner);
  Close();
  impl_->name = name ? name : "";
  NameToUtf8(impl_->name);
  impl_->isNew = true;
  // Set last, so an exception further up leaves the definition closed.
  impl_->open = true;
}

void CDaoTableDef::Open(const char* name) {
  CDaoDatabase::Impl& db = OpenImpl(impl_->owner);
  Close();
  const std::string wanted = name ? name : "";
  // NOCASE ignores case for ASCII letters only. Views are not found, as only entries of type table
  // are searched.
  SqliteStatement stmt =
      db.PrepareOwn("SELECT name FROM sqlite_schema WHERE type='table' AND name=?1 COLLATE NOCASE");
  const std::string utf8 = NameToUtf8(wanted);
  sqlite3_bind_text(stmt.get(), 1, utf8.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW)
    throw CDaoException(Format(kDaoNoSuchTable, wanted.c_str()));
  // The file's own spelling replaces the caller's, so later messages and statements use it.
  impl_->name = Utf8ToName(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
  impl_->isNew = false;
  impl_->open = true;
  impl_->LoadFields();
}

// Checks the type and converts the name in both cases, then either adds the field to the plan for
// Append or alters the table in the file at once.
void CDaoTableDef::CreateField(const char* name, short type, long size, long) {
  Impl& t = *impl_;
  t.RequireOpen();
  const std::string field = name ? name : "";
  if (!IsKnownDaoType(type))
    throw CDaoException(Format(kDaoUnknownFieldType, field.c_str(), static_cast<int>(type)));
  const FieldType fieldType = MakeFieldType(type, size);
  const std::string fieldUtf8 = NameToUtf8(field);
  if (t.isNew) {
    t.fields.push_back({field, fieldType});
    return;
  }
  CDaoDatabase::Impl& db = OpenImpl(t.owner);
  std::string error;
  if (!db.Run("ALTER TABLE " + QuoteName(NameToUtf8(t.name)) + " ADD COLUMN " +
                  QuoteName(fieldUtf8) + " " + ColumnDefinition(fieldUtf8, fieldType),
              &error)) {
    db.AfterFailure();
    throw CDaoException(Format(kDaoAddFieldFailed, t.name.c_str(), field.c_str(), error.c_str()));
  }
  // Read back from the file, so that the list shows the new column as a later Open would.
  t.LoadFields();
}

// Only gathers the index; it is Append that writes it.
void CDaoTableDef::CreateIndex(const CDaoIndexInfo& info) {
  impl_->RequireOpen();
  impl_->indexes.push_back(info);
}

// Builds all statements first and runs them afterwards, so a name that fails to convert stops the
// work before the database is touched.
void CDaoTableDef::Append() {
  Impl& t = *impl_;
  t.RequireOpen();
  CDaoDatabase::Impl& db = OpenImpl(t.owner);
  const std::string table = NameToUtf8(t.name);
  const CDaoIndexInfo* primary = nullptr;
  // The first index marked primary becomes the key. A second one marked so is written as an
  // ordinary index by the loop further down.
  for (const CDaoIndexInfo& index : t.indexes)
    if (index.m_bPrimary && !primary) primary = &index;
  // The key columns in index order, separated by commas: a and a descending b give a,b DESC, with
  // each name quoted.
  auto keyList = [](const CDaoIndexInfo& index) {
    std::string list;
    for (const CDaoIndexFieldInfo& f : index.m_fields)
      list += (list.empty() ? "" : ",") + QuoteName(NameToUtf8(f.m_strName)) +
              (f.m_bDescending ? " DESC" : "");
    return list;
  };
  // SQLite lets nulls into most primary keys unless the column says NOT NULL, so a required
  // primary index has to put it on each of its fields.
  auto inPrimary = [&](const std::string& field) {
    if (!primary || !primary->m_bRequired) return false;
    for (const CDaoIndexFieldInfo& f : primary->m_fields)
      if (SameName(f.m_strName, field)) return true;
    return false;
  };
  std::string sql = "CREATE TABLE " + QuoteName(table) + "(";
  for (size_t i = 0; i < t.fields.size(); ++i) {
    const std::string name = NameToUtf8(t.fields[i].name);
    sql += (i ? ", " : "") + QuoteName(name) + " " + ColumnDefinition(name, t.fields[i].type);
    if (inPrimary(t.fields[i].name)) sql += " NOT NULL";
  }
  // The primary index keeps its name as the name of the key constraint.
  if (primary)
    sql += ", CONSTRAINT " + QuoteName(NameToUtf8(primary->m_strName)) + " PRIMARY KEY(" +
           keyList(*primary) + ")";
  sql += ")";
  // The table comes first, because the CREATE INDEX statements refer to it.
  std::vector<std::string> statements{sql};
  for (const CDaoIndexInfo& index : t.indexes) {
    // Compared by address, since primary points into t.indexes; the list must not change while
    // this method runs.
    if (&index == primary) continue;
    statements.push_back(std::string("CREATE ") + (index.m_bUnique ? "UNIQUE " : "") + "INDEX " +
                         QuoteName(NameToUtf8(index.m_strName)) + " ON " + QuoteName(table) + "(" +
                         keyList(index) + ")");
  }
  std::string error;
  // A savepoint, unlike BEGIN, also works inside a transaction that is already open.
  if (!db.Run("SAVEPOINT travik_append", &error))
    throw CDaoException(Format(kDaoAppendFailed, t.name.c_str(), error.c_str()));
  for (const std::string& statement : statements) {
    if (db.Run(statement, &error)) continue;
    // ROLLBACK TO undoes the work but leaves the savepoint itself open, so RELEASE must follow.
    // Both pass no error text, which keeps the message of the statement that failed.
    db.Run("ROLLBACK TO travik_append", nullptr);
    db.Run("RELEASE travik_append", nullptr);
    db.AfterFailure();
    throw CDaoException(Format(kDaoAppendFailed, t.name.c_str(), error.c_str()));
  }
  // Releasing an outermost savepoint commits, so this step can fail as well, even though each
  // statement succeeded.
  if (!db.Run("RELEASE travik_append", &error)) {
    db.AfterFailure();
    throw CDaoException(Format(kDaoAppendFailed, t.name.c_str(), error.c_str()));
  }
  // From here on CreateField goes to the file through ALTER TABLE.
  t.isNew = false;
}

short CDaoTableDef::GetFieldCount() {
  impl_->RequireOpen();
  return static_cast<short>(impl_->fields.size());
}

void CDaoTableDef::GetFieldInfo(int index, CDaoFieldInfo& info, unsigned) {
  impl_->RequireOpen();
  if (index < 0 || static_cast<size_t>(index) >= impl_->fields.size())
    throw CDaoException(Format(kDaoFieldIndex, index, impl_->name.c_str()));
  const Field& f = impl_->fields[static_cast<size_t>(index)];
  info.m_strName = f.name;
  info.m_nType = f.type.daoType;
  info.m_lSize = f.type.size;
  info.m_lAttributes = 0;
}

// Drops a plan that was not appended. The owner stays, so Create or Open can follow.
void CDaoTableDef::Close() {
  impl_->open = false;
  impl_->isNew = false;
  impl_->name.clear();
  impl_->fields.clear();
  impl_->indexes.clear();
}

bool CDaoTableDef::IsOpen() const {
  return impl_->open;
}

}  // namespace travik
