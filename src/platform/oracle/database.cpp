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

const char* ODatabase::GetErrorText() const {
  return impl_->error.c_str();
}

void ODatabase::Impl::Fail(const ClientError& e) {
  error = e.what();
  if (e.kind() == ClientErrorKind::kConnectionLost) connection.reset();
}

}  // namespace travik
