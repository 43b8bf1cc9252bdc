/*
 * Every failed ODBC return code takes one path here: Check has Diagnostic gather the handle's
 * records, IsConnectionLost picks the error kind from their SQLSTATEs, and a ClientError is
 * thrown. The environment sits in one mutex-guarded slot as a shared_ptr, so releasing the slot
 * leaves holders of other references unaffected. A later AcquireEnvironment then builds a new one.
 */
#include "platform/oracle/odbc_handle.h"

#include <mutex>

namespace travik {

void OdbcHandle::Reset() noexcept {
  if (handle_ == SQL_NULL_HANDLE) return;
  // ODBC refuses to free a connection handle that is still connected, so the disconnect comes
  // first.
  if (type_ == SQL_HANDLE_DBC) SQLDisconnect(handle_);
  SQLFreeHandle(type_, handle_);
  handle_ = SQL_NULL_HANDLE;
}

namespace {

struct EnvironmentSlot {
  std::mutex mutex;
  std::shared_ptr<OdbcHandle> env;  // the client's own reference, dropped by OShutdown
};

// Never destroyed: OShutdown runs from the library's own static destructors, whose order
// against this file's statics is not fixed.
EnvironmentSlot& Slot() {
  static EnvironmentSlot* slot = new EnvironmentSlot;
  return *slot;
}

}  // namespace

std::shared_ptr<OdbcHandle> AcquireEnvironment() {
  EnvironmentSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (!slot.env) {
    SQLHANDLE env = SQL_NULL_HANDLE;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      throw ClientError(ClientErrorKind::kServer, "ODBC environment not available");
    }
    // Ownership is taken before the next call can throw: on failure the handle is freed and the
    // slot stays empty, so a later call starts over.
    auto owner = std::make_shared<OdbcHandle>(SQL_HANDLE_ENV, env);
    TRAVIK_ODBC(
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
        SQL_HANDLE_ENV, env);
    slot.env = owner;
  }
  return slot.env;
}

void ReleaseEnvironment() {
  EnvironmentSlot& slot = Slot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.env.reset();
}

OdbcHandle AllocateHandle(SQLSMALLINT type, SQLHANDLE parent) {
  SQLHANDLE handle = SQL_NULL_HANDLE;
  // When an allocation fails, ODBC leaves the diagnostic on the parent handle, so the parent's
  // type is needed to read it.
  const SQLSMALLINT parentType = type == SQL_HANDLE_DBC ? SQL_HANDLE_ENV : SQL_HANDLE_DBC;
  TRAVIK_ODBC(SQLAllocHandle(type, parent, &handle), parentType, parent);
  return OdbcHandle(type, handle);
}

std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle, std::string* firstState) {
  std::string text;
  for (SQLSMALLINT record = 1;; ++record) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR message[4096] = {0};
    SQLSMALLINT length = 0;
    const SQLRETURN rc =
        SQLGetDiagRec(type, handle, record, state, &native, message, sizeof(message), &length);
    // Records count from 1, and SQL_NO_DATA after the last one ends the loop. A message too long
    // for the buffer still succeeds, cut short.
    if (!SQL_SUCCEEDED(rc)) break;
    if (firstState != nullptr) {
      if (!firstState->empty()) *firstState += ' ';
      *firstState += reinterpret_cast<char*>(state);
    }
    if (!text.empty()) text += ' ';
    text += reinterpret_cast<char*>(state);
    text += ' ';
    text += reinterpret_cast<char*>(message);
  }
  if (text.empty()) text = "no diagnostic from the driver";
  return text;
}

bool IsConnectionLost(const std::string& states) {
  // 08xxx: connection exceptions; 57P01..57P03: PostgreSQL's server shut down or restarting,
  // after which psqlODBC's connection is gone.
  size_t at = 0;
  while (at < states.size()) {
    const std::string state = states.substr(at, 5);
    if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03")
      return true;
    // Five characters plus the blank: in "HY000 08S01" the states start at 0 and 6.
    at += 6;
  }
  return false;
}

SQLRETURN Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what,
                SQLRETURN alsoFine) {
  if (SQL_SUCCEEDED(rc) || (alsoFine != SQL_SUCCESS && rc == alsoFine)) return rc;
  std::string state;
  // With a null handle there is nothing to query, so the text is the call itself plus " failed",
  // and the empty state gives kServer.
  std::string text =
      handle == SQL_NULL_HANDLE ? std::string(what) + " failed" : Diagnostic(type, handle, &state);
  const ClientErrorKind kind =
      IsConnectionLost(state) ? ClientErrorKind::kConnectionLost : ClientErrorKind::kServer;
  throw ClientError(kind, text);
}

}  // namespace travik
