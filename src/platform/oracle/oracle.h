// The server client: the operations of the Oracle class library that the library uses, over
// ODBC. Every call returns OSUCCESS or OFAILURE (101), as the class library did; the failing
// object's GetErrorText then tells why. All text is code page 936.
//
// Production servers are Oracle through Oracle's ODBC driver; tests run against PostgreSQL
// through psqlODBC with an Oracle-style catalogue (sql/postgresql/oracle_catalog.sql).
#pragma once

#include <memory>
#include <string>

namespace travik {

using oresult = int;
constexpr oresult OSUCCESS = 0;
constexpr oresult OFAILURE = 101;

// ODynaset::Open options. With ODYNASET_BATCH_UPDATES, Update queues the new row and the
// rows are written in batches (see ODynaset::ExecuteBatch).
constexpr long ODYNASET_DEFAULT = 0;
constexpr long ODYNASET_BATCH_UPDATES = 0x10000;

// Oracle internal datatype codes, as GetFieldServerType gives them.
constexpr int OTYPE_VARCHAR2 = 1;
constexpr int OTYPE_NUMBER = 2;
constexpr int OTYPE_LONG = 8;
constexpr int OTYPE_DATE = 12;
constexpr int OTYPE_RAW = 23;
constexpr int OTYPE_LONGRAW = 24;
constexpr int OTYPE_CHAR = 96;
constexpr int OTYPE_CLOB = 112;
constexpr int OTYPE_BLOB = 113;

// Starts and ends the client (the ODBC environment). OStartup returns non-zero when usable.
int OStartup(int mode = 1);
void OShutdown();

// Thrown by OField when a value cannot be read.
class OException {
 public:
  OException(std::string method, std::string text)
      : method_(std::move(method)), text_(std::move(text)) {}
  const char* GetFailedMethodName() const { return method_.c_str(); }
  const char* GetErrorText() const { return text_.c_str(); }

 private:
  std::string method_;
  std::string text_;
};

class ODynaset;

// One connection to a server.
class ODatabase {
 public:
  ODatabase();
  ~ODatabase();
  ODatabase(const ODatabase&) = delete;
  ODatabase& operator=(const ODatabase&) = delete;

  // dbname is an ODBC connection string when it holds '=', otherwise a data source name. User
  // and password go to the driver and are kept nowhere.
  oresult Open(const char* dbname, const char* user, const char* password, long options = 0);
  oresult Close();
  int IsOpen() const;

  // Runs one statement; a text holding a second statement is refused before anything is sent.
  oresult ExecuteSQL(const char* sql);

  // Claims the table name for this connection until EndExclusive: another connection that
  // claims the same name waits until this one ends its claim. What the claim is depends on
  // the server (a session advisory lock on PostgreSQL; on Oracle a transaction begun with
  // LOCK TABLE name IN EXCLUSIVE MODE, which fails when there is no such table), and it ends
  // with the session when the connection drops. One claim at a time per connection.
  oresult BeginExclusive(const char* name);
  // Ends the claim (on Oracle by committing its transaction). Nothing to do without a claim.
  oresult EndExclusive();

  // The most values that the server takes in one "IN (...)" list (Oracle: 1000), so that a
  // query asking about many keys at once stays within it.
  long GetMaxInListValues() const;

  const char* GetErrorText() const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// A binary value of the current row of a dynaset, read in chunks.
class OField {
 public:
  OField() = default;
  // Length in bytes of the stored value (0 for null).
  long GetServerSize() const;
  // Points *chunk at numbytes bytes from offset. Offsets only grow: the value is read once,
  // sequentially, and only the requested chunk is held. Throws OException on failure.
  oresult GetChunk(const char** chunk, long offset, unsigned short numbytes) const;

 private:
  friend class ODynaset;
  OField(const ODynaset* owner, int index) : owner_(owner), index_(index) {}
  const ODynaset* owner_ = nullptr;
  int index_ = -1;
};

// A result set of one query on an ODatabase. Rows stream from the server: the set never holds
// a whole table. After Open the first row (if any) is current. Open only prepares the query
// (the server checks it and describes its columns); it runs on the first call that needs a
// row, so a set opened only to insert reads nothing.
class ODynaset {
 public:
  ODynaset();
  ~ODynaset();
  ODynaset(const ODynaset&) = delete;
  ODynaset& operator=(const ODynaset&) = delete;

  oresult Open(const ODatabase& db, const char* sql, long options = 0);
  oresult Close();
  int IsOpen() const;

  // True when no row is current: an empty result, or after MoveNext past the last row. Also
  // true when the query fails as it runs at its first row: GetErrorText, empty since Open
  // while nothing failed, then tells why, so that a caller never takes a failure for "none".
  bool IsEOF() const;
  oresult MoveNext(int nocanmove = 1);
  // Makes the first row current again; the query runs anew on the server.
  oresult MoveFirst();
  // The exact number of rows of the query. The first call costs one extra query on the server,
  // "select count(*) from (<query>) q", which reads every row there but sends one number and
  // keeps no row; the answer is then kept. A test for "none", "one" or "more than one" should
  // use IsEOF and MoveNext instead, which fetch only the rows they need.
  long GetRecordCount() const;
  int GetFieldCount() const;
  // Column name of field index, as the server gives it.
  const char* GetFieldName(int index) const;

  // The current row's value as text, cut to fit maxlen bytes (terminator included) at a
  // character boundary. A null reads as the empty text.
  oresult GetFieldValue(int index, char* buffer, unsigned short maxlen) const;
  oresult GetFieldValue(const char* name, char* buffer, unsigned short maxlen) const;
  // The whole text of the value, of any length.
  oresult GetFieldValue(int index, std::string* text) const;
  oresult GetFieldValue(const char* name, std::string* text) const;
  // The value converted from its text; a null reads as 0.
  oresult GetFieldValue(int index, int* value) const;
  oresult GetFieldValue(int index, long* value) const;
  oresult GetFieldValue(int index, double* value) const;
  oresult GetFieldValue(const char* name, int* value) const;
  oresult GetFieldValue(const char* name, double* value) const;

  // The column's Oracle internal datatype code (OTYPE_...), or 0 when there is no such column.
  int GetFieldServerType(const char* name) const;
  int GetFieldServerType(int index) const;

  // The binary value of field index in the current row.
  OField GetField(int index) const;

  // Inserting: the dynaset must be open on "select * from T"; the new row goes into T with
  // bound parameters. Opening a dynaset only to insert does not read T's rows.
  oresult AddNewRecord();
  // The text form; the server converts it to the column's type. An empty text is a null, as
  // Oracle stores it.
  oresult SetFieldValue(const char* name, const char* text);
  oresult SetFieldValue(const char* name, int value);
  // Appends bytes to the new row's binary column.
  oresult AppendFieldChunk(const char* name, const void* bytes, unsigned short count);
  // Stores the new row. On a dynaset opened with ODYNASET_BATCH_UPDATES the row is queued,
  // and the queue is written when it is full: several rows per INSERT and several INSERTs in
  // one transaction. When a row of the queue fails, the rows before it are written, it and
  // the rows after it are not, and the call that wrote the queue (this one, or ExecuteBatch)
  // fails with that row's own error text, as if each row had gone by an Update of its own.
  oresult Update();
  // Writes the rows that Update has queued, with the outcome described there. The owner
  // calls it when it has stored its last row, and before it reports a failure of its own, so
  // that the rows stored before that failure are written. Rows still queued when the dynaset
  // closes are dropped unwritten.
  oresult ExecuteBatch();

  const char* GetErrorText() const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace travik
