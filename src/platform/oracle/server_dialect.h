// What differs between the servers the client talks to. Every server quirk the client works
// around lives here, keyed on the server kind, each with the reason for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace travik {

enum class ServerKind { kOracle, kPostgreSql, kOther };

// The kind named by SQL_DBMS_NAME.
ServerKind ServerKindOf(std::string_view dbmsName);

// Options the client adds to a user's connection string (before its own keys, so that the
// user's words for the server stay as given).
std::string DriverOptions();

// Statements run once after connecting.
std::vector<std::string> SessionSetup(ServerKind kind);

// The text sent for a statement: on PostgreSQL, Oracle type words in CREATE TABLE become the
// types and domains of the Oracle-style catalogue. Any other text, and every text for Oracle,
// is sent unchanged.
std::string RewriteForServer(ServerKind kind, std::string_view sql);

// The PostgreSQL form of the type words of one CREATE TABLE statement.
std::string RewriteCreateTableTypes(std::string_view sql);

// Oracle stores an empty text as NULL; the library relies on that, so an empty text binds as
// NULL on every server.
inline bool EmptyTextIsNull() {
  return true;
}

// psqlODBC buffers a whole result set unless told otherwise, and its streaming mode
// (UseDeclareFetch) keeps a transaction open while a cursor is open, which breaks autocommit
// for the statements run meanwhile and holds locks that a later DROP TABLE on the same
// connection would wait for. On PostgreSQL a query therefore runs as a WITH HOLD cursor: it
// is declared in its own (autocommitted) transaction, then fetched in batches; no transaction
// stays open. Oracle's driver streams on its own.
bool UsesHoldCursor(ServerKind kind);

// The ODBC SQL type a binary parameter is bound as. psqlODBC takes SQL_LONGVARBINARY for a
// large object ("Could not convert binary other than LO type") and sends SQL_VARBINARY as
// bytea, of any length; Oracle's driver needs SQL_LONGVARBINARY for LONG RAW.
int BinaryParameterType(ServerKind kind);

// The parameter marker of a binary value in an INSERT. PostgreSQL describes a parameter for a
// column of a domain (LONG RAW, BLOB, RAW) as the domain, which psqlODBC does not know as
// bytea and then refuses binary data for; a cast makes the parameter bytea, and the server
// assigns it to the domain.
const char* BinaryParameterMarker(ServerKind kind);
constexpr int kFetchBatchRows = 2000;

// How many rows one INSERT may carry in a multi-row VALUES list. PostgreSQL takes such a list
// and psqlODBC sends the parameters of a statement in one message, so many rows go in one
// round trip; the server allows at most 65535 parameters per statement. Oracle (before 23c)
// has no multi-row VALUES: one row per INSERT there, the batch still in one transaction.
size_t RowsPerInsert(ServerKind kind, size_t columns);

// The longest IN list the server takes: Oracle refuses more than 1000 expressions in a list
// (ORA-01795); PostgreSQL has no limit and probes a long list with a hash, so one query may ask
// about many keys.
long MaxInListValues(ServerKind kind);

// A connection's exclusive claim on a table name (ODatabase::BeginExclusive), which makes
// other connections that claim the same name wait. The export's transient table longinfo has
// one fixed name in the user's schema, and two exports at once would otherwise mix or drop
// each other's pieces. On PostgreSQL the claim is a session advisory lock keyed on the schema
// and the name: it needs no transaction, so the drop, create and DDL around the table work as
// ever, and it dies with the session, so a dropped connection never leaves it held. On Oracle
// (and other servers) it is "LOCK TABLE name IN EXCLUSIVE MODE" inside a transaction of its
// own, which the end of the claim commits; the lock dies with the transaction, and with the
// session.
struct ExclusiveClaim {
  std::string acquire;  // waits until no other connection holds the claim
  std::string release;  // empty: the transaction's end releases it
  bool inTransaction = false;
};
ExclusiveClaim ExclusiveClaimOf(ServerKind kind, std::string_view name);

}  // namespace travik
