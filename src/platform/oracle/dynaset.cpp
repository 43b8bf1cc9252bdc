// ODynaset and OField over one ODBC statement.
//
// A dynaset describes its query when it opens (a prepared statement describes its columns
// without running) and runs it on the first call that needs a row, so a dynaset opened only to
// insert reads nothing. Rows stream: on PostgreSQL from a WITH HOLD cursor in batches of
// kFetchBatchRows (see UsesHoldCursor), elsewhere straight from the driver.
//
// SQLGetData reads the columns of a row in order and only once, so the text of each column
// read is kept for the current row; a binary column read through OField is streamed and never
// kept whole (when the driver cannot tell its length, it is spooled to a temporary file).
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/codepage.h"
#include "platform/oracle/client_messages.h"
#include "platform/oracle/connection.h"
#include "platform/oracle/insert_batch.h"
#include "platform/oracle/oracle.h"
#include "platform/oracle/oracle_impl.h"
#include "platform/oracle/sql_tokens.h"

namespace travik {
namespace {

struct Column {
  std::string name;
  SQLSMALLINT sqlType = 0;
  // -1 marks a type not yet worked out; from 0 up it is an answer that ServerType returns without
  // asking the catalogue again.
  int serverType = -1;  // found on first use
};

bool IsBinaryType(SQLSMALLINT t) {
  return t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY;
}

// Types not listed, SQL_VARCHAR among them, become OTYPE_VARCHAR2. For the long types this is a
// first answer that ServerType may replace on PostgreSQL.
int OracleTypeOfOdbc(SQLSMALLINT t) {
  switch (t) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_BIGINT:
    case SQL_TINYINT:
    case SQL_FLOAT:
    case SQL_REAL:
    case SQL_DOUBLE:
    case SQL_BIT:
      return OTYPE_NUMBER;
    case SQL_CHAR:
    case SQL_WCHAR:
      return OTYPE_CHAR;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
      return OTYPE_LONG;
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIMESTAMP:
    case SQL_DATE:
    case SQL_TIMESTAMP:
      return OTYPE_DATE;
    case SQL_BINARY:
    case SQL_VARBINARY:
      return OTYPE_RAW;
    case SQL_LONGVARBINARY:
      return OTYPE_LONGRAW;
    default:
      return OTYPE_VARCHAR2;
  }
}

// Maps a data_type word from user_tab_columns. The match is exact and in upper case; 0 means an
// unknown word, on which ServerType keeps the ODBC type.
int OracleTypeOfWord(const std::string& word) {
  if (word == "NUMBER" || word == "FLOAT") return OTYPE_NUMBER;
  if (word == "VARCHAR2") return OTYPE_VARCHAR2;
  if (word == "CHAR") return OTYPE_CHAR;
  if (word == "LONG") return OTYPE_LONG;
  if (word == "DATE") return OTYPE_DATE;
  if (word == "RAW") return OTYPE_RAW;
  if (word == "LONG RAW") return OTYPE_LONGRAW;
  if (word == "CLOB") return OTYPE_CLOB;
  if (word == "BLOB") return OTYPE_BLOB;
  return 0;
}

std::string Upper(std::string s) {
  // toupper is undefined for negative values other than EOF, which the high bytes of 936 text
  // become where char is signed; hence the cast.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The table of "select ... from NAME ...": the first word after the first top-level FROM.
std::string TableOfQuery(std::string_view sql) {
  // Parentheses are counted so that the FROM of a subquery is passed over: in "select (select
  // max(x) from a) from b" the first FROM is met at depth 1, the second at depth 0, and the result
  // is b.
  int depth = 0;
  bool afterFrom = false;
  for (const SqlToken& t : TokenizeSql(sql)) {
    if (t.kind == TokenKind::kBlank || t.kind == TokenKind::kComment) continue;
    // When FROM is followed by something other than a word, such as the parenthesis of a subquery,
    // there is no table to name and the result is empty.
    if (afterFrom) return t.kind == TokenKind::kWord ? std::string(t.text) : std::string();
    if (t.kind == TokenKind::kSymbol && t.text == "(") ++depth;
    if (t.kind == TokenKind::kSymbol && t.text == ")") --depth;
    if (depth == 0 && t.kind == TokenKind::kWord && SameWord(t.text, "from")) afterFrom = true;
  }
  return std::string();
}

// The table of exactly "select * from NAME" (a trailing ';' allowed), or "".
std::string InsertTableOf(std::string_view sql) {
  // Without blanks and comments, "select * from t" is four words and "select * from s.t" is six,
  // with the dot as the fifth. An alias or a WHERE clause breaks both shapes and gives "".
  std::vector<std::string_view> words;
  for (const SqlToken& t : TokenizeSql(WithoutTrailingSemicolon(sql))) {
    if (t.kind == TokenKind::kBlank || t.kind == TokenKind::kComment) continue;
    words.push_back(t.text);
  }
  if (words.size() == 4 && SameWord(words[0], "select") && words[1] == "*" &&
      SameWord(words[2], "from"))
    return std::string(words[3]);
  if (words.size() == 6 && SameWord(words[0], "select") && words[1] == "*" &&
      SameWord(words[2], "from") && words[4] == ".")
    return std::string(words[3]) + "." + std::string(words[5]);
  return std::string();
}

}  // namespace

// The state behind a dynaset and the fields it hands out. Open prepares and describes the query,
// EnsureExecuted runs it, and Fetch makes one row current, whose columns can then be taken from
// the driver from left to right only. Its methods report trouble by throwing; the public methods
// turn that into a result code, a default value or an OException.
struct ODynaset::Impl {
  std::shared_ptr<Connection> connection;
  std::string sql;
  OdbcHandle stmt;  // the prepared query; on PostgreSQL the cursor's FETCH runs on it after use
  std::vector<Column> columns;
  bool executed = false;
  bool eof = true;
  std::string cursor;  // the WITH HOLD cursor's name, while declared
  // Fetch compares it with kFetchBatchRows to tell a used-up batch from the end of the cursor.
  long rowsInBatch = 0;
  mutable long recordCount = -1;
  std::string error;

  // The current row.
  std::vector<std::optional<std::string>> values;  // text read so far (nullopt: not kept)
  std::vector<bool> isNull;
  int nextColumn = 1;  // the next column SQLGetData may read
  // The binary column being streamed.
  int binaryColumn = 0;
  long binarySize = 0;
  // Bytes handed out or skipped so far. The stream cannot go back, so GetChunk refuses a smaller
  // offset.
  long binaryPosition = 0;
  bool binaryNull = false;
  // Open only while a value whose length the driver could not tell is streamed. The file from
  // tmpfile is deleted when EndBinary closes it.
  std::FILE* spool = nullptr;
  // Owns the bytes that GetChunk's caller reads through its pointer.
  std::string chunk;

  // The row being added.
  bool adding = false;
  std::string insertTable;
  NewRow newRow;
  bool batchUpdates = false;  // opened with ODYNASET_BATCH_UPDATES
  std::unique_ptr<InsertWriter> writer;

  ~Impl() { Reset(); }

  // The order matters: the cursor is closed while the statement and the connection still exist,
  // and the statement and the writer go before the connection they use. It also runs from the
  // destructor, so nothing may throw here. The sql text is left as it is.
  void Reset() noexcept {
    EndBinary();
    CloseCursor();
    stmt.Reset();
    writer.reset();  // rows still queued are dropped: the owner writes them by ExecuteBatch
    connection.reset();
    columns.clear();
    executed = false;
    eof = true;
    recordCount = -1;
    adding = false;
    newRow.clear();
    batchUpdates = false;
    error.clear();
  }

  void EndBinary() noexcept {
    if (spool != nullptr) std::fclose(spool);
    spool = nullptr;
    binaryColumn = 0;
  }

  void CloseCursor() noexcept {
    if (cursor.empty() || !connection || !connection->dbc) return;
    try {
      if (stmt) SQLFreeStmt(stmt.get(), SQL_CLOSE);
      connection->Run("close " + cursor);
    } catch (const ClientError&) {
      // The cursor goes with the session anyway.
    }
    cursor.clear();
  }

  void Fail(const ClientError& e) {
    error = e.what();
    if (e.kind() == ClientErrorKind::kConnectionLost) {
      writer.reset();  // it refers to the connection, which may go now
      connection.reset();
    }
  }

  void RequireOpen() const {
    if (!connection) throw ClientError(ClientErrorKind::kMisuse, kDynasetNotOpen);
  }

  // Runs the query and makes the first row current, once.
  void EnsureExecuted() {
    RequireOpen();
    if (executed) return;
    // Set before the query runs, so that a query that fails is not sent again by the next call
    // that needs a row. MoveFirst clears it to force a new run.
    executed = true;
    if (UsesHoldCursor(connection->kind)) {
      // The counter belongs to the shared Connection, so two dynasets open on it at once get
      // different names, such as travik_cursor_1 and travik_cursor_2.
      cursor = "travik_cursor_" + std::to_string(++connection->nextCursor);
      connection->Run("declare " + cursor + " no scroll cursor with hold for " +
                      std::string(WithoutTrailingSemicolon(sql)));
      FetchBatch();
    } else {
      TRAVIK_ODBC(SQLExecute(stmt.get()), SQL_HANDLE_STMT, stmt.get());
    }
    Fetch();
  }

  void FetchBatch() {
    // ODBC refuses to execute on a statement whose result is still open, so the previous batch is
    // closed first. Before the first batch there is nothing to close and the call has no effect.
    SQLFreeStmt(stmt.get(), SQL_CLOSE);
    const std::string fetch =
        "fetch forward " + std::to_string(kFetchBatchRows) + " from " + cursor;
    TRAVIK_ODBC(SQLExecDirect(stmt.get(), (SQLCHAR*)fetch.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                stmt.get());
    rowsInBatch = 0;
  }

  void Fetch() {
    EndBinary();
    // This drops the texts of the previous row, so a reference returned by Text is good only until
    // the next Fetch.
    values.assign(columns.size(), std::nullopt);
    isNull.assign(columns.size(), false);
    nextColumn = 1;
    SQLRETURN rc =
        Check(SQLFetch(stmt.get()), SQL_HANDLE_STMT, stmt.get(), "SQLFetch", SQL_NO_DATA);
    // A used-up batch ends the rows only if it came back short. With a batch size of N, N+1 rows
    // end after a second batch of one row, without another FETCH. Exactly 2N rows need a third
    // FETCH, which is empty, and the second SQLFetch then reports the end.
    if (rc == SQL_NO_DATA && !cursor.empty() && rowsInBatch == kFetchBatchRows) {
      FetchBatch();
      rc = Check(SQLFetch(stmt.get()), SQL_HANDLE_STMT, stmt.get(), "SQLFetch", SQL_NO_DATA);
    }
    if (rc == SQL_NO_DATA) {
      eof = true;
      // The cursor is held beyond its transaction, so it is closed as soon as the rows run out
      // instead of staying on the server until the dynaset closes.
      CloseCursor();
      return;
    }
    ++rowsInBatch;
    eof = false;
  }

  void RequireRow() {
    EnsureExecuted();
    if (eof) throw ClientError(ClientErrorKind::kMisuse, kNoCurrentRow);
  }

  void RequireIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(columns.size())) {
      throw ClientError(ClientErrorKind::kMisuse,
                        Format(kNoSuchColumn, std::to_string(index).c_str()));
    }
  }

  int IndexOf(const char* name) const {
    const std::string_view wanted = name ? name : "";
    // When two columns have the same name the leftmost one is found; the others can be reached by
    // index only.
    for (size_t i = 0; i < columns.size(); ++i) {
      if (SameWord(columns[i].name, wanted)) return static_cast<int>(i);
    }
    throw ClientError(ClientErrorKind::kMisuse, Format(kNoSuchColumn, name ? name : ""));
  }

  // Reads column number (1-based) whole as text.
  void ReadText(int number) {
    std::string text;
    char buffer[65536];
    // Each call fills at most 65535 bytes, since the driver also writes a terminator. A value of
    // 100000 bytes comes as 65535 with SQL_SUCCESS_WITH_INFO, then 34465 with SQL_SUCCESS, which
    // ends the loop.
    for (;;) {
      SQLLEN indicator = 0;
      const SQLRETURN rc =
          Check(SQLGetData(stmt.get(), number, SQL_C_CHAR, buffer, sizeof(buffer), &indicator),
                SQL_HANDLE_STMT, stmt.get(), "SQLGetData", SQL_NO_DATA);
      if (rc == SQL_NO_DATA) break;
      if (indicator == SQL_NULL_DATA) {
        isNull[number - 1] = true;
        break;
      }
      if (rc == SQL_SUCCESS_WITH_INFO) {
        // 01004: the buffer is full and more is to come.
        text.append(buffer, std::strlen(buffer));
        continue;
      }
      // The indicator is used only when it is a length that fits the buffer. Otherwise, as with
      // the negative SQL_NO_TOTAL, the terminator marks the end.
      text.append(buffer, indicator >= 0 && indicator < static_cast<SQLLEN>(sizeof(buffer))
                              ? static_cast<size_t>(indicator)
                              : std::strlen(buffer));
      break;
    }
    // A null is kept as an empty text, so a later read of the column finds a value and is not
    // refused as already read.
    values[number - 1] = std::move(text);
  }

  // Moves SQLGetData's position to column number, keeping the text of the text columns passed.
  void AdvanceTo(int number) {
    if (binaryColumn != 0 && binaryColumn < number) EndBinary();
    // Say column 1 is text, 2 binary and 3 text, and the third is asked for first. Column 1 is
    // read and kept, 2 is passed over unread, the caller reads 3, and nextColumn becomes 4. Column
    // 1 can still be returned from values, but 2 is lost for this row, and BeginBinary refuses it
    // because 2 is less than 4.
    while (nextColumn < number) {
      if (!IsBinaryType(columns[nextColumn - 1].sqlType)) ReadText(nextColumn);
      ++nextColumn;
    }
  }

  const std::string& Text(int index) {
    RequireRow();
    RequireIndex(index);
    const int number = index + 1;
    // A kept text is returned without touching the driver, so text columns can be read again and
    // in any order.
    if (!values[index]) {
      if (number < nextColumn || binaryColumn == number) {
        throw ClientError(ClientErrorKind::kMisuse, Format(kColumnAlreadyRead, index));
      }
      AdvanceTo(number);
      ReadText(number);
      nextColumn = number + 1;
    }
    return *values[index];
  }

  // Starts streaming binary column index of the current row.
  void BeginBinary(int index) {
    RequireRow();
    RequireIndex(index);
    const int number = index + 1;
    // The column is already being streamed, so its position is kept. This lets GetServerSize and a
    // series of GetChunk calls share one pass over the value.
    if (binaryColumn == number) return;
    if (number < nextColumn) {
      throw ClientError(ClientErrorKind::kMisuse, Format(kColumnAlreadyRead, index));
    }
    AdvanceTo(number);
    nextColumn = number + 1;
    binaryColumn = number;
    binaryPosition = 0;
    binarySize = 0;
    binaryNull = false;
    char probe[1];
    SQLLEN indicator = 0;
    // A read of zero bytes asks for the length only: the indicator gives the total, and the data
    // stays in the driver for ReadBinary.
    const SQLRETURN rc = Check(SQLGetData(stmt.get(), number, SQL_C_BINARY, probe, 0, &indicator),
                               SQL_HANDLE_STMT, stmt.get(), "SQLGetData", SQL_NO_DATA);
    // A null and a value without data both leave binarySize at 0; binaryNull tells them apart.
    if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) {
      binaryNull = indicator == SQL_NULL_DATA;
      return;
    }
    if (indicator != SQL_NO_TOTAL) {
      binarySize = static_cast<long>(indicator);
      return;
    }
    // The driver cannot tell the length: spool the value to a temporary file, not to memory.
    spool = std::tmpfile();
    if (spool == nullptr) throw ClientError(ClientErrorKind::kConversion, std::strerror(errno));
    char buffer[65536];
    for (;;) {
      const SQLRETURN r =
          Check(SQLGetData(stmt.get(), number, SQL_C_BINARY, buffer, sizeof(buffer), &indicator),
                SQL_HANDLE_STMT, stmt.get(), "SQLGetData", SQL_NO_DATA);
      if (r == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
      // When the buffer was too small the indicator tells what was left before the call, or
      // SQL_NO_TOTAL, but not what was copied, so the buffer size counts. A value of 100000 bytes
      // is spooled as 65536 and then 34464.
      const size_t got = (r == SQL_SUCCESS_WITH_INFO || indicator == SQL_NO_TOTAL ||
                          indicator > static_cast<SQLLEN>(sizeof(buffer)))
                             ? sizeof(buffer)
                             : static_cast<size_t>(indicator);
      std::fwrite(buffer, 1, got, spool);
      binarySize += static_cast<long>(got);
      if (r == SQL_SUCCESS) break;
    }
    // The writes left the file position at the end, while ReadBinary has to start at the first
    // byte.
    std::rewind(spool);
  }

  // Reads count bytes of the binary value being streamed into out.
  void ReadBinary(size_t count, std::string* out) {
    out->resize(count);
    size_t got = 0;
    while (got < count) {
      if (spool != nullptr) {
        const size_t n = std::fread(out->data() + got, 1, count - got, spool);
        if (n == 0) break;
        got += n;
        continue;
      }
      SQLLEN indicator = 0;
      const SQLRETURN rc =
          Check(SQLGetData(stmt.get(), binaryColumn, SQL_C_BINARY, out->data() + got,
                           static_cast<SQLLEN>(count - got), &indicator),
                SQL_HANDLE_STMT, stmt.get(), "SQLGetData", SQL_NO_DATA);
      if (rc == SQL_NO_DATA || indicator == SQL_NULL_DATA) break;
      // The indicator is the length left before this call. Asked for 100 bytes with 250 left, the
      // driver copies 100 and reports 250, so got becomes count. With 60 left it reports 60, and
      // the next call returns SQL_NO_DATA and ends the loop.
      if (rc == SQL_SUCCESS_WITH_INFO || indicator == SQL_NO_TOTAL ||
          indicator >= static_cast<SQLLEN>(count - got)) {
        got = count;
      } else {
        got += static_cast<size_t>(indicator);
      }
    }
    // At the end of the value out is shorter than count, or empty. binaryPosition moves by what
    // was really read, which is how GetChunk notices the end.
    out->resize(got);
    binaryPosition += static_cast<long>(got);
  }

  int ServerType(int index) {
    RequireOpen();
    RequireIndex(index);
    Column& column = columns[index];
    if (column.serverType >= 0) return column.serverType;
    // Stored before the catalogue is asked, so this answer remains when the catalogue has no word
    // for the column or the query on it fails.
    column.serverType = OracleTypeOfOdbc(column.sqlType);
    // PostgreSQL describes a domain as its base type: bytea and text do not tell LONG RAW from
    // RAW or BLOB, nor LONG from CLOB. The catalogue's word for the column does.
    if (connection->kind == ServerKind::kPostgreSql &&
        (column.sqlType == SQL_LONGVARBINARY || column.sqlType == SQL_LONGVARCHAR)) {
      const std::string table = Upper(TableOfQuery(sql));
      if (!table.empty()) {
        try {
          const int fromCatalogue = CatalogueType(table, Upper(column.name));
          if (fromCatalogue != 0) column.serverType = fromCatalogue;
        } catch (const ClientError&) {
          // No catalogue: the ODBC type stands.
        }
      }
    }
    return column.serverType;
  }

  int CatalogueType(const std::string& table, const std::string& name) {
    OdbcHandle query = connection->NewStatement();
    const char* text =
        "select data_type from user_tab_columns where table_name=? and column_name=?";
    // ODBC reads the bound lengths and texts when the statement is executed, not when they are
    // bound, so these variables must live until SQLExecDirect has returned.
    SQLLEN tableLength = static_cast<SQLLEN>(table.size());
    SQLLEN nameLength = static_cast<SQLLEN>(name.size());
    TRAVIK_ODBC(SQLBindParameter(query.get(), 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                 table.size() + 1, 0, (SQLPOINTER)table.c_str(), 0, &tableLength),
                SQL_HANDLE_STMT, query.get());
    TRAVIK_ODBC(SQLBindParameter(query.get(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                 name.size() + 1, 0, (SQLPOINTER)name.c_str(), 0, &nameLength),
                SQL_HANDLE_STMT, query.get());
    TRAVIK_ODBC(SQLExecDirect(query.get(), (SQLCHAR*)text, SQL_NTS), SQL_HANDLE_STMT, query.get());
    if (Check(SQLFetch(query.get()), SQL_HANDLE_STMT, query.get(), "SQLFetch", SQL_NO_DATA) ==
        SQL_NO_DATA)
      return 0;
    char word[64] = {0};
    SQLLEN indicator = 0;
    TRAVIK_ODBC(SQLGetData(query.get(), 1, SQL_C_CHAR, word, sizeof(word), &indicator),
                SQL_HANDLE_STMT, query.get());
    return indicator == SQL_NULL_DATA ? 0 : OracleTypeOfWord(word);
  }

  // Runs on a statement of its own, so the current row and a value being streamed are not
  // disturbed. The query becomes a subquery, which is why its semicolon must go: "select * from
  // t;" is sent as "select count(*) from (select * from t) q".
  long Count() const {
    OdbcHandle query = connection->NewStatement();
    const std::string text =
        "select count(*) from (" + std::string(WithoutTrailingSemicolon(sql)) + ") q";
    TRAVIK_ODBC(SQLExecDirect(query.get(), (SQLCHAR*)text.c_str(), SQL_NTS), SQL_HANDLE_STMT,
                query.get());
    TRAVIK_ODBC(SQLFetch(query.get()), SQL_HANDLE_STMT, query.get());
    SQLBIGINT count = 0;
    SQLLEN indicator = 0;
    TRAVIK_ODBC(SQLGetData(query.get(), 1, SQL_C_SBIGINT, &count, 0, &indicator), SQL_HANDLE_STMT,
                query.get());
    return static_cast<long>(count);
  }

  NewValue& Pending(const char* name) {
    RequireOpen();
    if (!adding) throw ClientError(ClientErrorKind::kMisuse, kNoNewRecord);
    const Column& column = columns[IndexOf(name)];
    // Setting a column again finds its first entry, so newRow holds each column once.
    // AppendFieldChunk relies on this to extend a value over several calls.
    for (NewValue& v : newRow) {
      if (v.column == column.name) return v;
    }
    NewValue value;
    value.column = column.name;
    value.sqlType = column.sqlType;
    newRow.push_back(std::move(value));
    return newRow.back();
  }

  void Store() {
    // Made for the first row stored and then kept, so that rows queued by several Updates gather
    // in one writer.
    if (!writer) writer = std::make_unique<InsertWriter>(*connection, insertTable);
    // The row is taken out of the dynaset before it is written. After a failed write another
    // Update does not repeat it: the caller has to start again with AddNewRecord.
    adding = false;
    NewRow row = std::move(newRow);
    newRow.clear();
    if (batchUpdates) {
      writer->Queue(std::move(row));
    } else {
      writer->WriteNow(row);
    }
  }

  void WriteQueued() {
    RequireOpen();
    if (writer) writer->WriteQueued();
  }
};

// Runs body, turning a ClientError into OFAILURE with its text kept for GetErrorText.
#define TRAVIK_GUARD(...)              \
  try {                                \
    __VA_ARGS__;                       \
    return OSUCCESS;                   \
  } catch (const ClientError& e) {     \
    impl_->Fail(e);                    \
    return OFAILURE;                   \
  } catch (const ConversionError& e) { \
    impl_->error = e.what();           \
    return OFAILURE;                   \
  }

ODynaset::ODynaset() : impl_(std::make_unique<Impl>()) {}
ODynaset::~ODynaset() = default;

oresult ODynaset::Open(const ODatabase& db, const char* sql, long options) {
  // Comes first, so an Open that fails leaves the dynaset closed and not on its old query. Rows
  // still queued from the old one are dropped, so ExecuteBatch must come before.
  impl_->Reset();
  impl_->sql = sql ? sql : "";
  impl_->batchUpdates = (options & ODYNASET_BATCH_UPDATES) != 0;
  TRAVIK_GUARD({
    if (!db.impl()->connection) throw ClientError(ClientErrorKind::kMisuse, kNotConnected);
    if (HoldsSecondStatement(impl_->sql)) {
      throw ClientError(ClientErrorKind::kMisuse, Format(kSecondStatement, impl_->sql.c_str()));
    }
    impl_->connection = db.impl()->connection;
    try {
      impl_->stmt = impl_->connection->NewStatement();
      SQLHANDLE stmt = impl_->stmt.get();
      TRAVIK_ODBC(SQLPrepare(stmt, (SQLCHAR*)impl_->sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, stmt);
      SQLSMALLINT count = 0;
      TRAVIK_ODBC(SQLNumResultCols(stmt, &count), SQL_HANDLE_STMT, stmt);
      for (SQLSMALLINT i = 1; i <= count; ++i) {
        char name[256] = {0};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        TRAVIK_ODBC(SQLDescribeCol(stmt, i, (SQLCHAR*)name, sizeof(name), &nameLength, &type, &size,
                                   &digits, &nullable),
                    SQL_HANDLE_STMT, stmt);
        impl_->columns.push_back(Column{name, type});
      }
    } catch (...) {
      // Reset also clears the error text. The exception is thrown on afterwards, so that the guard
      // stores its message last and GetErrorText can return it.
      impl_->Reset();
      throw;
    }
  })
}

oresult ODynaset::Close() {
  impl_->Reset();
  return OSUCCESS;
}

int ODynaset::IsOpen() const {
  return impl_->connection ? 1 : 0;
}

// May run the query, as the first call that needs a row. A failure also answers true, so that a
// loop over the rows ends.
bool ODynaset::IsEOF() const {
  try {
    impl_->EnsureExecuted();
    return impl_->eof;
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return true;
  }
}

// On a fresh dynaset the first call runs the query, makes row 1 current and moves on to row 2. The
// step past the last row succeeds and sets eof; one more fails with kNoCurrentRow.
oresult ODynaset::MoveNext(int){TRAVIK_GUARD({
  impl_->RequireRow();
  impl_->Fetch();
})}

oresult ODynaset::MoveFirst() {
  TRAVIK_GUARD({
    impl_->RequireOpen();
    if (impl_->executed) {
      // The old run is ended completely before the query is run again, so the rows may differ from
      // those of the first pass. If the query has not run yet, this part is skipped and it runs
      // just once.
      impl_->EndBinary();
      impl_->CloseCursor();
      SQLFreeStmt(impl_->stmt.get(), SQL_CLOSE);
      impl_->executed = false;
    }
    impl_->EnsureExecuted();
  })
}

long ODynaset::GetRecordCount() const {
  try {
    impl_->RequireOpen();
    // Counted by a query of its own on the first call, then kept until the dynaset is closed or
    // opened again; MoveFirst does not count anew.
    if (impl_->recordCount < 0) impl_->recordCount = impl_->Count();
    return impl_->recordCount;
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return 0;
  }
}

int ODynaset::GetFieldCount() const {
  return static_cast<int>(impl_->columns.size());
}

const char* ODynaset::GetFieldName(int index) const {
  // An index out of range gives an empty name and records no error.
  if (index < 0 || index >= GetFieldCount()) return "";
  return impl_->columns[index].name.c_str();
}

oresult ODynaset::GetFieldValue(int index,
                                std::string* text) const {TRAVIK_GUARD(*text = impl_->Text(index))}

oresult ODynaset::GetFieldValue(const char* name, std::string* text) const {
    TRAVIK_GUARD(*text = impl_->Text(impl_->IndexOf(name)))}

// maxlen includes the terminator: with 11, at most 10 bytes of the value are copied. A longer
// value is cut and still gives OSUCCESS. The buffer is emptied first, so it holds an empty text
// after a failure; with maxlen 0 it is not touched.
oresult ODynaset::GetFieldValue(int index, char* buffer, unsigned short maxlen) const {
  if (maxlen > 0) buffer[0] = '\0';
  TRAVIK_GUARD({
    if (maxlen == 0) return OSUCCESS;
    const std::string_view whole = impl_->Text(index);
    const std::string_view part = Cp936Prefix(whole, maxlen - 1u);
    std::memcpy(buffer, part.data(), part.size());
    buffer[part.size()] = '\0';
  })
}

oresult ODynaset::GetFieldValue(const char* name, char* buffer, unsigned short maxlen) const {
  if (maxlen > 0) buffer[0] = '\0';
  int index = 0;
  try {
    index = impl_->IndexOf(name);
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return OFAILURE;
  }
  return GetFieldValue(index, buffer, maxlen);
}

namespace {

// The number in text; an empty text (a null) is 0.
double NumberOf(const std::string& text, int index) {
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  if (*begin == '\0') return 0;
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  while (end && *end == ' ') ++end;
  // Blanks around the number are accepted, anything else after it is not: "12.5 " gives 12.5,
  // while "12.5x" throws.
  if (end == begin || (end && *end != '\0')) {
    throw ClientError(ClientErrorKind::kConversion, Format(kNotANumber, index, text.c_str()));
  }
  return value;
}

// Whole numbers go through strtoll because a double has only 53 bits of precision:
// 9007199254740993 stays exact here but would become 9007199254740992.
long long IntegerOf(const std::string& text, int index) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  if (errno == 0 && end != begin && *end == '\0') return value;
  // Reached by texts that are not plain digits: "12.7" gives 12, "1e3" gives 1000, and the empty
  // text of a null gives 0.
  return static_cast<long long>(NumberOf(text, index));
}

}  // namespace

// A null gives 0 with OSUCCESS. On failure *value keeps what it held, because the exception comes
// before the assignment.
oresult ODynaset::GetFieldValue(int index, int* value) const {
    TRAVIK_GUARD(*value = static_cast<int>(IntegerOf(impl_->Text(index), index)))} oresult
    ODynaset::GetFieldValue(int index, long* value) const {
        TRAVIK_GUARD(*value = static_cast<long>(IntegerOf(impl_->Text(index), index)))} oresult
    ODynaset::GetFieldValue(int index, double* value) const {
        TRAVIK_GUARD(*value = NumberOf(impl_->Text(index), index))} oresult
    ODynaset::GetFieldValue(const char* name, int* value) const {TRAVIK_GUARD({
      const int index = impl_->IndexOf(name);
      *value = static_cast<int>(IntegerOf(impl_->Text(index), index));
    })} oresult ODynaset::GetFieldValue(const char* name, double* value) const {
  TRAVIK_GUARD({
    const int index = impl_->IndexOf(name);
    *value = NumberOf(impl_->Text(index), index);
  })
}

// Needs only the description made by Open, so it does not run the dynaset's query. It answers 0 on
// failure.
int ODynaset::GetFieldServerType(const char* name) const {
  try {
    return impl_->ServerType(impl_->IndexOf(name));
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return 0;
  }
}

int ODynaset::GetFieldServerType(int index) const {
  try {
    return impl_->ServerType(index);
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return 0;
  }
}

// The index is not checked here but on the field's first use, in BeginBinary. The field reads
// through this dynaset, so it must not outlive it.
OField ODynaset::GetField(int index) const {
  return OField(this, index);
}

// Starts streaming the column, so binary columns to its left that were not read are lost for this
// row. A null has size 0. Failures are thrown as OException, unlike in the dynaset's own methods.
long OField::GetServerSize() const {
  if (owner_ == nullptr) return 0;
  ODynaset::Impl* impl = owner_->impl();
  try {
    impl->BeginBinary(index_);
    return impl->binaryNull ? 0 : impl->binarySize;
  } catch (const ClientError& e) {
    impl->Fail(e);
    throw OException("GetServerSize", e.what());
  }
}

oresult OField::GetChunk(const char** chunk, long offset, unsigned short numbytes) const {
  if (owner_ == nullptr) throw OException("GetChunk", kDynasetNotOpen.str());
  ODynaset::Impl* impl = owner_->impl();
  try {
    impl->BeginBinary(index_);
    if (offset < impl->binaryPosition) {
      throw ClientError(ClientErrorKind::kMisuse,
                        Format(kChunkBehind, index_, offset, impl->binaryPosition));
    }
    std::string skipped;
    // An offset ahead of the stream is reached by reading and discarding. From position 0 to
    // offset 100000 that takes one read of 65536 bytes and one of 34464. A read that gets nothing
    // means the value ended before the offset.
    while (impl->binaryPosition < offset) {
      const long gap = offset - impl->binaryPosition;
      const long before = impl->binaryPosition;
      impl->ReadBinary(static_cast<size_t>(gap < 65536 ? gap : 65536), &skipped);
      if (impl->binaryPosition == before) break;  // past the end
    }
    // At or past the end this gives an empty chunk and still OSUCCESS, and the number of bytes got
    // is not returned, so the caller works it out from GetServerSize. The pointer is good until
    // the next GetChunk on any field of this dynaset.
    impl->ReadBinary(numbytes, &impl->chunk);
    *chunk = impl->chunk.data();
    return OSUCCESS;
  } catch (const ClientError& e) {
    impl->Fail(e);
    throw OException("GetChunk", e.what());
  }
}

// Does not run the query. Called again before Update, it discards the values set so far.
oresult ODynaset::AddNewRecord(){TRAVIK_GUARD({
  impl_->RequireOpen();
  if (impl_->insertTable.empty()) impl_->insertTable = InsertTableOf(impl_->sql);
  if (impl_->insertTable.empty()) {
    throw ClientError(ClientErrorKind::kMisuse, Format(kNotAnInsertSet, impl_->sql.c_str()));
  }
  impl_->adding = true;
  impl_->newRow.clear();
})}

// A null pointer counts as empty text. Whether empty text is stored as a null or as text is
// decided by EmptyTextIsNull.
oresult ODynaset::SetFieldValue(const char* name, const char* text){TRAVIK_GUARD({
  NewValue& v = impl_->Pending(name);
  const std::string value = text ? text : "";
  v.bytes = value;
  v.kind = value.empty() && EmptyTextIsNull() ? ValueKind::kNull : ValueKind::kText;
})}

oresult ODynaset::SetFieldValue(const char* name, int value){TRAVIK_GUARD({
  NewValue& v = impl_->Pending(name);
  v.bytes.clear();
  v.number = value;
  v.kind = ValueKind::kInt;
})}

// The first chunk replaces a value of another kind, and later ones are added at the end: chunks of
// 65535 and 10 bytes make one value of 65545.
oresult ODynaset::AppendFieldChunk(const char* name, const void* bytes,
                                   unsigned short count){TRAVIK_GUARD({
  NewValue& v = impl_->Pending(name);
  if (v.kind != ValueKind::kBinary) v.bytes.clear();
  v.kind = ValueKind::kBinary;
  v.bytes.append(static_cast<const char*>(bytes), count);
})}

// With ODYNASET_BATCH_UPDATES success may mean only that the row is queued, so the caller still
// has to call ExecuteBatch.
oresult ODynaset::Update(){TRAVIK_GUARD({
  impl_->RequireOpen();
  if (!impl_->adding) throw ClientError(ClientErrorKind::kMisuse, kNoNewRecord);
  impl_->Store();
})}

// Before the first Update there is no writer, and the call succeeds without doing anything.
oresult ODynaset::ExecuteBatch() {
  TRAVIK_GUARD(impl_->WriteQueued())
}

// A later success does not clear the text, so it describes the latest failure since Open and says
// nothing about a call that succeeded.
const char* ODynaset::GetErrorText() const {
  return impl_->error.c_str();
}

}  // namespace travik
