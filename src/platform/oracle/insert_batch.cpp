#include "platform/oracle/insert_batch.h"

#include "platform/oracle/server_dialect.h"

namespace travik {
namespace {

// A batch is written when it holds this many rows or this many bytes of values, so memory
// stays bounded by a batch, never the table; one statement carries at most kStatementBytes, so
// rows with large binary values go a few at a time.
constexpr size_t kBatchRows = 5000;
constexpr size_t kBatchBytes = 8u << 20;
constexpr size_t kStatementBytes = 1u << 20;

size_t BytesOf(const NewRow& row) {
  size_t bytes = 0;
  for (const NewValue& v : row) bytes += v.bytes.size() + 16;
  return bytes;
}

// Rows of one shape share one INSERT text.
std::string ShapeOf(const NewRow& row) {
  std::string shape;
  for (const NewValue& v : row) {
    shape += v.column;
    shape += v.kind == ValueKind::kBinary ? '\x01' : '\x02';
  }
  return shape;
}

std::string QuotedName(const std::string& name) {
  std::string quoted = "\"";
  for (char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void Bind(SQLHSTMT stmt, SQLUSMALLINT number, ServerKind kind, NewValue& v) {
  SQLSMALLINT cType = SQL_C_CHAR;
  SQLSMALLINT sqlType = v.sqlType;
  SQLPOINTER data = v.bytes.data();
  SQLULEN size = v.bytes.size() ? v.bytes.size() : 1;
  v.indicator = static_cast<SQLLEN>(v.bytes.size());
  switch (v.kind) {
    case ValueKind::kNull:
      v.indicator = SQL_NULL_DATA;
      break;
    case ValueKind::kText:
      sqlType = v.bytes.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
      break;
    case ValueKind::kInt:
      cType = SQL_C_SLONG;
      sqlType = SQL_INTEGER;
      data = &v.number;
      size = 10;
      v.indicator = 0;
      break;
    case ValueKind::kBinary:
      cType = SQL_C_BINARY;
      sqlType = static_cast<SQLSMALLINT>(BinaryParameterType(kind));
      break;
  }
  TRAVIK_ODBC(SQLBindParameter(stmt, number, SQL_PARAM_INPUT, cType, sqlType, size, 0, data,
                               static_cast<SQLLEN>(v.bytes.size()), &v.indicator),
              SQL_HANDLE_STMT, stmt);
}

}  // namespace

SQLHSTMT InsertWriter::Statement(const NewRow& row, size_t count) {
  const std::string key = ShapeOf(row) + '\x03' + std::to_string(count);
  auto found = statements_.find(key);
  if (found != statements_.end()) return found->second.get();
  // Partial batches have sizes of their own; the cache stays small.
  if (statements_.size() >= 16) statements_.clear();
  std::string text;
  if (row.empty()) {
    text = "insert into " + table_ + " default values";
  } else {
    std::string names, marks;
    for (const NewValue& v : row) {
      if (!names.empty()) {
        names += ',';
        marks += ',';
      }
      names += QuotedName(v.column);
      marks += v.kind == ValueKind::kBinary ? BinaryParameterMarker(connection_.kind) : "?";
    }
    text = "insert into " + table_ + "(" + names + ") values";
    for (size_t i = 0; i < count; ++i) text += (i ? ",(" : "(") + marks + ")";
  }
  OdbcHandle stmt = connection_.NewStatement();
  TRAVIK_ODBC(SQLPrepare(stmt.get(), (SQLCHAR*)text.c_str(), SQL_NTS), SQL_HANDLE_STMT, stmt.get());
  return statements_.emplace(key, std::move(stmt)).first->second.get();
}

void InsertWriter::Execute(std::vector<NewRow>::iterator first,
                           std::vector<NewRow>::iterator last) {
  SQLHSTMT stmt = Statement(*first, static_cast<size_t>(last - first));
  SQLUSMALLINT number = 0;
  for (auto row = first; row != last; ++row) {
    for (NewValue& v : *row) Bind(stmt, ++number, connection_.kind, v);
  }
  Check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt, "SQLExecute", SQL_NO_DATA);
  SQLFreeStmt(stmt, SQL_CLOSE);
}

void InsertWriter::WriteNow(NewRow& row) {
  std::vector<NewRow> one;
  one.push_back(std::move(row));
  Execute(one.begin(), one.end());
  row = std::move(one.front());
}

void InsertWriter::Queue(NewRow row) {
  queuedBytes_ += BytesOf(row);
  queued_.push_back(std::move(row));
  if (queued_.size() >= kBatchRows || queuedBytes_ >= kBatchBytes) WriteQueued();
}

void InsertWriter::DiscardQueued() noexcept {
  queued_.clear();
  queuedBytes_ = 0;
}

void InsertWriter::EndTransaction(SQLSMALLINT completion) {
  SQLHANDLE dbc = connection_.dbc.get();
  TRAVIK_ODBC(SQLEndTran(SQL_HANDLE_DBC, dbc, completion), SQL_HANDLE_DBC, dbc);
}

bool InsertWriter::InOwnersTransaction() const {
  SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
  SQLGetConnectAttr(connection_.dbc.get(), SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
  return autocommit == SQL_AUTOCOMMIT_OFF;
}

void InsertWriter::WriteBatchInOneTransaction() {
  SQLHANDLE dbc = connection_.dbc.get();
  TRAVIK_ODBC(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc);
  try {
    for (auto first = queued_.begin(); first != queued_.end();) {
      const std::string shape = ShapeOf(*first);
      const size_t most = RowsPerInsert(connection_.kind, first->size());
      size_t bytes = BytesOf(*first);
      auto last = first + 1;
      while (last != queued_.end() && static_cast<size_t>(last - first) < most &&
             bytes + BytesOf(*last) <= kStatementBytes && ShapeOf(*last) == shape) {
        bytes += BytesOf(*last);
        ++last;
      }
      Execute(first, last);
      first = last;
    }
    EndTransaction(SQL_COMMIT);
  } catch (const ClientError&) {
    // Nothing of the batch stays; the connection goes back to autocommit either way.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    throw;
  }
  TRAVIK_ODBC(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
              SQL_HANDLE_DBC, dbc);
}

void InsertWriter::WriteQueued() {
  if (queued_.empty()) return;
  try {
    // A batch of one row is the row's own statement: no transaction is needed. Inside a
    // transaction of the connection's owner (an exclusive claim on Oracle), a failing batch
    // could not be undone alone: the rows go one by one in it.
    if (queued_.size() == 1 || InOwnersTransaction()) {
      for (NewRow& row : queued_) WriteNow(row);
    } else {
      try {
        WriteBatchInOneTransaction();
      } catch (const ClientError& e) {
        if (e.kind() == ClientErrorKind::kConnectionLost) throw;
        // Which row failed, and with what text, is told by writing the rows one by one.
        for (NewRow& row : queued_) WriteNow(row);
      }
    }
  } catch (...) {
    DiscardQueued();
    throw;
  }
  DiscardQueued();
}

}  // namespace travik
