// ODatabase, OStartup and OShutdown.
#include <string>

#include "platform/oracle/client_messages.h"
#include "platform/oracle/connection.h"
#include "platform/oracle/oracle.h"
#include "platform/oracle/oracle_impl.h"
#include "platform/oracle/sql_tokens.h"

namespace travik {

int OStartup(int) {
  try {
    AcquireEnvironment();
    return 1;
  } catch (const ClientError&) {
    return 0;
  }
}

// Connections still open keep the environment alive until they close.
void OShutdown() {
  ReleaseEnvironment();
}

ODatabase::ODatabase() : impl_(std::make_unique<Impl>()) {}
ODatabase::~ODatabase() = default;

oresult ODatabase::Open(const char* dbname, const char* user, const char* password, long) {
  // The claim is ended while the old connection still exists, because its release runs on that
  // connection. A failed Open therefore leaves the object closed, not on its old connection.
  EndExclusive();
  impl_->connection.reset();
  try {
    impl_->connection =
        OpenConnection(dbname ? dbname : "", user ? user : "", password ? password : "");
    impl_->error.clear();
    return OSUCCESS;
  } catch (const ClientError& e) {
    impl_->connection.reset();
    impl_->error = e.what();
    return OFAILURE;
  }
}

oresult ODatabase::Close() {
  EndExclusive();  // a dynaset still open keeps the session, and a session lock, alive
  impl_->connection.reset();
  return OSUCCESS;
}

int ODatabase::IsOpen() const {
  return impl_->connection ? 1 : 0;
}

oresult ODatabase::ExecuteSQL(const char* sql) {
  const std::string text = sql ? sql : "";
  try {
    if (!impl_->connection) throw ClientError(ClientErrorKind::kMisuse, kNotConnected);
    // The caller's text is tested before RewriteForServer changes it, so a refused text never
    // reaches the server and the message quotes what the caller wrote.
    if (HoldsSecondStatement(text)) {
      throw ClientError(ClientErrorKind::kMisuse, Format(kSecondStatement, text.c_str()));
    }
    impl_->connection->Run(RewriteForServer(impl_->connection->kind, text));
    impl_->error.clear();
    return OSUCCESS;
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return OFAILURE;
  }
}

namespace {

void SetAutocommit(SQLHANDLE dbc, bool on) {
  TRAVIK_ODBC(SQLSetConnectAttr(
                  dbc, SQL_ATTR_AUTOCOMMIT,
                  reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0),
              SQL_HANDLE_DBC, dbc);
}

}  // namespace

oresult ODatabase::BeginExclusive(const char* name) {
  const std::string text = name ? name : "";
  try {
    if (!impl_->connection) throw ClientError(ClientErrorKind::kMisuse, kNotConnected);
    if (impl_->claim) throw ClientError(ClientErrorKind::kMisuse, Format(kClaimHeld, text.c_str()));
    ExclusiveClaim claim = ExclusiveClaimOf(impl_->connection->kind, text);
    SQLHANDLE dbc = impl_->connection->dbc.get();
    if (claim.inTransaction) {
      // With autocommit off the claim lives as long as the transaction, and so does every
      // statement run on this connection until EndExclusive commits.
      SetAutocommit(dbc, false);
      try {
        impl_->connection->Run(claim.acquire);
      } catch (const ClientError&) {
        // The results of these two calls are not checked, so that the caller gets the error of the
        // failed claim and not one from the clean-up.
        SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
        SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                          0);
        throw;
      }
    } else {
      impl_->connection->Run(claim.acquire);
    }
    // Recorded only once the server has granted it, so EndExclusive does not release a claim that
    // was refused.
    impl_->claim = std::move(claim);
    impl_->error.clear();
    return OSUCCESS;
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return OFAILURE;
  }
}

// Without a claim this succeeds and leaves the error text alone, which lets Open and Close call it
// unconditionally. A claim held in a transaction ends with a commit, which also makes the work
// done under it permanent.
oresult ODatabase::EndExclusive() {
  if (!impl_->claim) return OSUCCESS;
  const ExclusiveClaim claim = std::move(*impl_->claim);
  impl_->claim.reset();
  // A connection that has gone took its claim with it.
  if (!impl_->connection) return OSUCCESS;
  try {
    SQLHANDLE dbc = impl_->connection->dbc.get();
    if (claim.inTransaction) {
      TRAVIK_ODBC(SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc);
      SetAutocommit(dbc, true);
    } else {
      impl_->connection->Run(claim.release);
    }
    impl_->error.clear();
    return OSUCCESS;
  } catch (const ClientError& e) {
    impl_->Fail(e);
    return OFAILURE;
  }
}

long ODatabase::GetMaxInListValues() const {
  // A closed database answers with the limit for ServerKind::kOther.
  return MaxInListValues(impl_->connection ? impl_->connection->kind : ServerKind::kOther);
}

const char* ODatabase::GetErrorText() const {
  return impl_->error.c_str();
}

void ODatabase::Impl::Fail(const ClientError& e) {
  error = e.what();
  // Only this object's share is dropped; dynasets hold their own. IsOpen answers 0 from here on,
  // and a claim still recorded is discarded by the next EndExclusive, which Open calls first.
  if (e.kind() == ClientErrorKind::kConnectionLost) connection.reset();
}

}  // namespace travik
