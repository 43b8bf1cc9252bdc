// The rows that a dynaset inserts, and the statements that write them.
//
// One server round trip per row caps an insert at a few thousand rows a second. A dynaset
// opened with ODYNASET_BATCH_UPDATES therefore queues the rows that Update stores and writes
// them together: several rows per INSERT where the server takes a multi-row VALUES list, and
// several statements in one transaction. A batch that fails is rolled back and its rows are
// written again one by one, each in a transaction of its own, up to the first row that fails:
// the rows before that row stay, that row and the rows after it are not written, and the error
// is that row's own, exactly as if every row had been written by its own Update.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/oracle/connection.h"

namespace travik {

enum class ValueKind { kNull, kText, kInt, kBinary };

// One value of a new row.
struct NewValue {
  std::string column;  // the column's name as the server describes it
  SQLSMALLINT sqlType = SQL_VARCHAR;
  ValueKind kind = ValueKind::kNull;
  std::string bytes;  // text or binary
  SQLINTEGER number = 0;
  SQLLEN indicator = 0;
};

using NewRow = std::vector<NewValue>;

// The INSERTs of one dynaset into one table. Every call throws ClientError on failure.
class InsertWriter {
 public:
  InsertWriter(const Connection& connection, std::string table)
      : connection_(connection), table_(std::move(table)) {}

  // Writes row at once, by a statement of its own.
  void WriteNow(NewRow& row);

  // Queues row; a full batch is written at once.
  void Queue(NewRow row);
  // Writes the queued rows (see the top of this file). The queue is empty afterwards, whether
  // or not the rows could be written.
  void WriteQueued();
  // Forgets the queued rows without writing them.
  void DiscardQueued() noexcept;
  bool HasQueued() const { return !queued_.empty(); }

 private:
  // The prepared INSERT of count rows shaped like row (the same columns, each a binary value
  // or not), kept for reuse.
  SQLHSTMT Statement(const NewRow& row, size_t count);
  // Binds and runs rows [first, last) of the queue, which share one shape.
  void Execute(std::vector<NewRow>::iterator first, std::vector<NewRow>::iterator last);
  void WriteBatchInOneTransaction();
  bool InOwnersTransaction() const;
  void EndTransaction(SQLSMALLINT completion);

  const Connection& connection_;
  std::string table_;
  std::map<std::string, OdbcHandle> statements_;
  std::vector<NewRow> queued_;
  size_t queuedBytes_ = 0;
};

}  // namespace travik
