// One open ODBC connection, shared by the ODatabase that opened it and the dynasets opened on
// it, so that closing the database while a dynaset is still open never frees a handle the
// dynaset still uses.
#pragma once

#include <memory>
#include <string>

#include "platform/oracle/odbc_handle.h"
#include "platform/oracle/server_dialect.h"

namespace travik {

struct Connection {
  std::shared_ptr<OdbcHandle> env;  // declared first: released last
  OdbcHandle dbc;
  ServerKind kind = ServerKind::kOther;
  int nextCursor = 0;

  // A new statement handle on this connection.
  OdbcHandle NewStatement() const { return AllocateHandle(SQL_HANDLE_STMT, dbc.get()); }
  // Runs sql (already checked and rewritten) on a statement of its own.
  void Run(const std::string& sql) const;
};

// The connection string for dbname (a connection string when it holds '=', otherwise a data
// source name) with the client's options, user and password. Values are braced, so that ; and
// } in them cannot add keys.
std::string BuildConnectionString(const std::string& dbname, const std::string& user,
                                  const std::string& password);

// Opens a connection and sets the session up for the server kind. Throws ClientError.
std::shared_ptr<Connection> OpenConnection(const std::string& dbname, const std::string& user,
                                           const std::string& password);

}  // namespace travik
