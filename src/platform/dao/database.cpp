// CDaoDatabase over one SQLite connection.
//
// Journal mode: the rollback journal (DELETE). Each exported call is one transaction; at its
// commit the journal is deleted, so between calls, and after Close, the transfer file is one
// self-contained file that can be copied or mailed. WAL would leave -wal and -shm files beside
// it until the last connection closes, and buys concurrency that a one-caller library does not
// use; with one transaction per call the journal costs little. A file that arrives in WAL mode
// is switched back when it is opened.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/dao/dao.h"
#include "platform/dao/dao_messages.h"
#include "platform/dao/database_impl.h"
#include "platform/dao/field_types.h"
#include "platform/host/codepage.h"

namespace travik {
namespace {

// Marks files made by Create ("TRVK"); it also gives a new file its first page, so that an
// empty zero-byte file can be refused as not a database.
constexpr int kApplicationId = 0x5452564B;
constexpr int kBusyTimeoutMs = 5000;

bool IsBlank(const char* tail) {
  for (; *tail; ++tail)
    if (!std::strchr(" \t\r\n;", *tail)) return false;
  return true;
}

uint32_t BigEndian(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

// What SQLite would only find on first use: a file that is not an SQLite file, or whose pages
// end before its header says.
void ProbeFileHeader(const std::string& path936, const std::string& pathUtf8) {
  struct stat st {};
  if (::stat(pathUtf8.c_str(), &st) != 0)
    throw CDaoException(Format(kDaoFileMissing, path936.c_str()));
  if (!S_ISREG(st.st_mode)) throw CDaoException(Format(kDaoNotRegularFile, path936.c_str()));
  if (st.st_size == 0) throw CDaoException(Format(kDaoFileEmpty, path936.c_str()));
  unsigned char header[100] = {};
  std::ifstream in(pathUtf8, std::ios::binary);
  in.read(reinterpret_cast<char*>(header), sizeof header);
  if (in.gcount() != sizeof header || std::memcmp(header, "SQLite format 3", 16) != 0)
    throw CDaoException(Format(kDaoNotSqliteFile, path936.c_str()));
  uint32_t pageSize = BigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
    throw CDaoException(Format(kDaoNotSqliteFile, path936.c_str()));
  // The page count in the header is valid when its version number matches the change counter.
  const uint32_t pages = BigEndian(header + 28, 4);
  const bool countValid = BigEndian(header + 24, 4) == BigEndian(header + 92, 4) && pages > 0;
  const unsigned long long expected = countValid ? 1ULL * pages * pageSize : pageSize;
  if (static_cast<unsigned long long>(st.st_size) < expected)
    throw CDaoException(Format(kDaoFileTruncated, path936.c_str(), std::to_string(expected).c_str(),
                               std::to_string(st.st_size).c_str()));
}

}  // namespace

std::string EngineText936(const char* utf8) {
  if (!utf8) return std::string();
  try {
    return Utf8ToCp936(utf8);
  } catch (const ConversionError&) {
    return utf8;
  }
}

std::string ShownSql(const std::string& sql936) {
  constexpr size_t kShown = 120;
  if (sql936.size() <= kShown) return sql936;
  return std::string(Cp936Prefix(sql936, kShown)) + "...";
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 0x81 && i + 1 < a.size()) {  // a two-byte character: its second byte as it is
      if (x != y || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

std::string NameToUtf8(const std::string& name936) {
  try {
    return Cp936ToUtf8(name936);
  } catch (const ConversionError& e) {
    throw CDaoException(Format(kDaoSqlNotConvertible, ShownSql(name936).c_str(), e.what()));
  }
}

std::string Utf8ToName(const char* utf8) {
  return EngineText936(utf8);
}

namespace {

// The operating system's reason behind an I/O failure of the engine. SQLite reports a write
// that a full disk or a file-size limit refuses (EFBIG) as "disk I/O error" alone; the reason
// tells the user what to do about it.
// A COMMIT that fails in the pager leaves no system error number with the connection; the
// caller then passes the errno that the failed call left (callerErrno).
std::string OsReason(sqlite3* db, int callerErrno = 0) {
  if (!db) return std::string();
  const int code = sqlite3_extended_errcode(db) & 0xff;
  int os = sqlite3_system_errno(db);
  if (os == 0) os = callerErrno;
  if ((code != SQLITE_IOERR && code != SQLITE_FULL && code != SQLITE_CANTOPEN) || os == 0)
    return std::string();
  return " (" + EngineText936(std::strerror(os)) + ")";
}

}  // namespace

std::string CDaoDatabase::Impl::EngineText() const {
  return EngineText936(sqlite3_errmsg(db)) + OsReason(db);
}

SqliteStatement CDaoDatabase::Impl::Prepare(const std::string& sql936) {
  std::string utf8;
  try {
    utf8 = Cp936ToUtf8(sql936);
  } catch (const ConversionError& e) {
    throw CDaoException(Format(kDaoSqlNotConvertible, ShownSql(sql936).c_str(), e.what()));
  }
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v3(db, utf8.c_str(), static_cast<int>(utf8.size() + 1), 0, &raw, &tail);
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK)
    throw CDaoException(Format(kDaoSqlFailed, ShownSql(sql936).c_str(), EngineText().c_str()));
  if (!stmt) throw CDaoException(Format(kDaoSqlFailed, ShownSql(sql936).c_str(), "empty"));
  if (tail && !IsBlank(tail)) {
    // What is left may still be only a comment: it is a second statement if it prepares to one.
    sqlite3_stmt* second = nullptr;
    const int rc2 = sqlite3_prepare_v3(db, tail, -1, 0, &second, nullptr);
    SqliteStatement owner(second);
    if (rc2 != SQLITE_OK || second)
      throw CDaoException(Format(kDaoSqlTwoStatements, ShownSql(sql936).c_str()));
  }
  return stmt;
}

SqliteStatement CDaoDatabase::Impl::PrepareOwn(const std::string& sqlUtf8) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sqlUtf8.c_str(), -1, 0, &raw, nullptr);
  SqliteStatement stmt(raw);
  if (rc != SQLITE_OK)
    throw CDaoException(Format(kDaoSqlFailed, ShownSql(EngineText936(sqlUtf8.c_str())).c_str(),
                               EngineText().c_str()));
  return stmt;
}

bool CDaoDatabase::Impl::Run(const std::string& sqlUtf8, std::string* error) {
  char* message = nullptr;
  errno = 0;
  const int rc = sqlite3_exec(db, sqlUtf8.c_str(), nullptr, nullptr, &message);
  const int failedErrno = errno;
  if (rc != SQLITE_OK && error)
    *error = EngineText936(message ? message : sqlite3_errstr(rc)) + OsReason(db, failedErrno);
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

void CDaoDatabase::Impl::AfterFailure() {
  if (scopeDepth == 0 || !sqlite3_get_autocommit(db)) return;
  if (scopeLost.empty()) scopeLost = EngineText();
  Run("BEGIN", nullptr);
}

CDaoDatabase::Impl& OpenImpl(CDaoDatabase* database) {
  if (!database || !database->IsOpen()) throw CDaoException(kDaoNotOpen.str());
  return *database->impl();
}

CDaoDatabase::CDaoDatabase() : impl_(std::make_unique<Impl>()) {}

CDaoDatabase::~CDaoDatabase() {
  try {
    Close();
  } catch (...) {
  }
}

namespace {

// Opens the connection and sets it up for untrusted files. Throws with message(engine text).
sqlite3* Connect(const std::string& path936, const std::string& pathUtf8, int flags,
                 const Text936& failure) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(pathUtf8.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  auto fail = [&](const std::string& engine) {
    sqlite3_close_v2(db);
    throw CDaoException(Format(failure, path936.c_str(), engine.c_str()));
  };
  if (rc != SQLITE_OK) fail(db ? EngineText936(sqlite3_errmsg(db)) : sqlite3_errstr(rc));
  // A file from elsewhere is untrusted: no writes to the schema behind the engine's back, no
  // functions or virtual tables with side effects run from its schema, no extensions.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  // Nothing that the file brings runs: its triggers would fire on the library's own writes to
  // the bookkeeping tables and the copies, and its views would run their own queries where
  // the library reads a table. The library itself makes neither.
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Reading the schema is the probe: SQLite opens lazily and finds a damaged file only here.
  char* message = nullptr;
  rc = sqlite3_exec(db,
                    "PRAGMA journal_mode=DELETE; PRAGMA cell_size_check=ON;"
                    "SELECT count(*) FROM sqlite_schema;",
                    nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    const std::string engine = EngineText936(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    fail(engine);
  }
  return db;
}

std::string PathToUtf8(const char* path) {
  const std::string path936 = path ? path : "";
  if (path936.empty()) throw CDaoException(kDaoEmptyPath.str());
  try {
    return Cp936ToUtf8(path936);
  } catch (const ConversionError& e) {
    throw CDaoException(Format(kDaoPathNotConvertible, path936.c_str(), e.what()));
  }
}

}  // namespace

void CDaoDatabase::Open(const char* path, bool, bool readOnly, const char*) {
  Close();
  const std::string pathUtf8 = PathToUtf8(path);
  ProbeFileHeader(path, pathUtf8);
  impl_->db = Connect(path, pathUtf8, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE,
                      kDaoOpenFailed);
  impl_->path = path;
}

void CDaoDatabase::Create(const char* path, const char*, int) {
  Close();
  const std::string pathUtf8 = PathToUtf8(path);
  struct stat st {};
  if (::lstat(pathUtf8.c_str(), &st) == 0) throw CDaoException(Format(kDaoCreateExists, path));
  sqlite3* db =
      Connect(path, pathUtf8, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kDaoCreateFailed);
  char* message = nullptr;
  const std::string setup = "PRAGMA application_id=" + std::to_string(kApplicationId);
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string engine = EngineText936(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close_v2(db);
    ::unlink(pathUtf8.c_str());
    throw CDaoException(Format(kDaoCreateFailed, path, engine.c_str()));
  }
  impl_->db = db;
  impl_->path = path;
}

void CDaoDatabase::Close() {
  if (!impl_->db) return;
  std::string failure;
  if (impl_->scopeDepth > 0) {
    impl_->scopeDepth = 0;
    if (!sqlite3_get_autocommit(impl_->db) && !impl_->Run("COMMIT", &failure))
      impl_->Run("ROLLBACK", nullptr);
    if (failure.empty() && !impl_->scopeLost.empty()) failure = impl_->scopeLost;
  }
  impl_->scopeLost.clear();
  impl_->tableNames.clear();
  // A recordset still open keeps its statements; close_v2 closes once they are finalized.
  sqlite3_close_v2(impl_->db);
  impl_->db = nullptr;
  impl_->path.clear();
  if (!failure.empty()) throw CDaoException(Format(kDaoCommitFailed, failure.c_str()));
}

bool CDaoDatabase::IsOpen() const {
  return impl_->db != nullptr;
}

void CDaoDatabase::Execute(const char* sql, int) {
  Impl& impl = OpenImpl(this);
  const std::string sql936 = sql ? sql : "";
  SqliteStatement stmt = impl.Prepare(sql936);
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) {
    const std::string engine = impl.EngineText();
    stmt.reset();
    impl.AfterFailure();
    throw CDaoException(Format(kDaoSqlFailed, ShownSql(sql936).c_str(), engine.c_str()));
  }
}

void CDaoDatabase::DeleteTableDef(const char* name) {
  Impl& impl = OpenImpl(this);
  const std::string name936 = name ? name : "";
  std::string error;
  if (!impl.Run("DROP TABLE " + QuoteName(NameToUtf8(name936)), &error)) {
    impl.AfterFailure();
    throw CDaoException(Format(kDaoDropFailed, name936.c_str(), error.c_str()));
  }
}

short CDaoDatabase::GetTableDefCount() {
  Impl& impl = OpenImpl(this);
  // SQLite's own sqlite_ tables are the engine's system tables and are left out; every other
  // table is listed in the order of the schema.
  SqliteStatement stmt = impl.PrepareOwn(
      "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\' ORDER BY rowid");
  std::vector<std::string> names;
  int rc;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    names.push_back(Utf8ToName(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0))));
  if (rc != SQLITE_DONE)
    throw CDaoException(Format(kDaoEngineFailed, "GetTableDefCount", impl.EngineText().c_str()));
  impl.tableNames = std::move(names);
  return static_cast<short>(impl.tableNames.size());
}

void CDaoDatabase::GetTableDefInfo(int index, CDaoTableDefInfo& info, unsigned) {
  Impl& impl = OpenImpl(this);
  if (index < 0 || static_cast<size_t>(index) >= impl.tableNames.size()) GetTableDefCount();
  if (index < 0 || static_cast<size_t>(index) >= impl.tableNames.size())
    throw CDaoException(Format(kDaoTableDefIndex, index));
  info.m_strName = impl.tableNames[static_cast<size_t>(index)];
}

void CDaoDatabase::BeginTrans() {
  Impl& impl = OpenImpl(this);
  if (impl.scopeDepth == 0) {
    std::string error;
    if (!impl.Run("BEGIN", &error))
      throw CDaoException(Format(kDaoEngineFailed, "BeginTrans", error.c_str()));
    impl.scopeLost.clear();
  }
  ++impl.scopeDepth;
}

void CDaoDatabase::CommitTrans() {
  if (!IsOpen() || impl_->scopeDepth == 0) return;
  Impl& impl = *impl_;
  if (--impl.scopeDepth > 0) return;
  std::string error;
  if (!sqlite3_get_autocommit(impl.db) && !impl.Run("COMMIT", &error)) {
    // A commit that cannot write (a full disk, a lock held elsewhere) undoes the call, so the
    // file stays as it was before it; the caller hears that nothing was written.
    impl.Run("ROLLBACK", nullptr);
    impl.scopeLost.clear();
    throw CDaoException(Format(kDaoCommitFailed, error.c_str()));
  }
  if (!impl.scopeLost.empty()) {
    const std::string lost = std::exchange(impl.scopeLost, std::string());
    throw CDaoException(Format(kDaoScopeLost, lost.c_str()));
  }
}

bool CDaoException::GetErrorMessage(char* error, unsigned maxError, unsigned* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return false;
  const std::string_view kept = Cp936Prefix(message_, maxError - 1);
  std::memcpy(error, kept.data(), kept.size());
  error[kept.size()] = '\0';
  return !message_.empty();
}

void AfxDaoTerm() {
  // SQLite has no engine that runs apart from its connections: a closed connection has given
  // back its file, locks and memory, and the next open needs no start. sqlite3_shutdown is not
  // called, because it is undefined while a statement of a closed connection (a recordset not
  // yet closed) still lives; handing back the page caches' spare memory is what is left to do.
  sqlite3_release_memory(std::numeric_limits<int>::max());
}

}  // namespace travik
