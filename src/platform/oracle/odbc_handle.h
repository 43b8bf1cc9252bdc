// Owners of ODBC handles and the one wrapper that checks every ODBC call.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace travik {

// Why a client call failed. Callers see the text; the kind lets the client react (a lost
// connection is closed) and keeps misuse apart from what the server said.
enum class ClientErrorKind { kMisuse, kConversion, kConnectionLost, kServer };

class ClientError : public std::runtime_error {
 public:
  ClientError(ClientErrorKind kind, const std::string& text)
      : std::runtime_error(text), kind_(kind) {}
  ClientErrorKind kind() const { return kind_; }

 private:
  ClientErrorKind kind_;
};

// One handle of the given type, freed by its destructor. Move-only.
class OdbcHandle {
 public:
  OdbcHandle() = default;
  OdbcHandle(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
  ~OdbcHandle() { Reset(); }
  OdbcHandle(OdbcHandle&& other) noexcept : type_(other.type_), handle_(other.handle_) {
    other.handle_ = SQL_NULL_HANDLE;
  }
  OdbcHandle& operator=(OdbcHandle&& other) noexcept {
    if (this != &other) {
      Reset();
      type_ = other.type_;
      handle_ = other.handle_;
      other.handle_ = SQL_NULL_HANDLE;
    }
    return *this;
  }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;

  SQLHANDLE get() const { return handle_; }
  SQLSMALLINT type() const { return type_; }
  explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }
  void Reset() noexcept;

 private:
  SQLSMALLINT type_ = SQL_HANDLE_STMT;
  SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The environment, shared by the connections made in it, so that OShutdown before the last
// connection's end is safe: the environment goes when its last user does.
std::shared_ptr<OdbcHandle> AcquireEnvironment();
void ReleaseEnvironment();

OdbcHandle AllocateHandle(SQLSMALLINT type, SQLHANDLE parent);

// The diagnostic of the failed call on handle: "SQLSTATE message", several records joined by
// a blank, in the bytes the driver gave (code page 936). states gets the records' SQLSTATEs,
// joined by a blank.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle, std::string* states = nullptr);

// True when one of the SQLSTATEs (as Diagnostic gives them) says the connection is gone.
bool IsConnectionLost(const std::string& states);

// Checks the return code of an ODBC call on handle: SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and
// the codes in alsoFine pass; anything else throws ClientError with the diagnostic, recorded
// at once, before another call on the handle can overwrite it.
SQLRETURN Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what,
                SQLRETURN alsoFine = SQL_SUCCESS);

#define TRAVIK_ODBC(call, handleType, handle) ::travik::Check((call), (handleType), (handle), #call)

}  // namespace travik
