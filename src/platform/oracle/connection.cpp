#include "platform/oracle/connection.h"

#include <algorithm>

namespace travik {
namespace {

// A value as a connection string carries it: braced, with } doubled, when it holds a
// character that would otherwise end it or start another key.
std::string Braced(const std::string& value) {
  if (value.find_first_of(";{}=") == std::string::npos &&
      (value.empty() || (value.front() != ' ' && value.back() != ' ')))
    return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

}  // namespace

void Connection::Run(const std::string& sql) const {
  OdbcHandle stmt = NewStatement();
  Check(SQLExecDirect(stmt.get(), (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, stmt.get(),
        "SQLExecDirect", SQL_NO_DATA);
}

std::string BuildConnectionString(const std::string& dbname, const std::string& user,
                                  const std::string& password) {
  std::string text;
  if (dbname.find('=') != std::string::npos) {
    text = dbname;
    if (!text.empty() && text.back() != ';') text += ';';
  } else {
    text = "DSN=" + Braced(dbname) + ";";
  }
  text += DriverOptions();
  text += "UID=" + Braced(user) + ";PWD=" + Braced(password) + ";";
  return text;
}

std::shared_ptr<Connection> OpenConnection(const std::string& dbname, const std::string& user,
                                           const std::string& password) {
  auto connection = std::make_shared<Connection>();
  connection->env = AcquireEnvironment();
  connection->dbc = AllocateHandle(SQL_HANDLE_DBC, connection->env->get());
  SQLHANDLE dbc = connection->dbc.get();
  SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
  std::string text = BuildConnectionString(dbname, user, password);
  const SQLRETURN rc =
      SQLDriverConnect(dbc, nullptr, (SQLCHAR*)text.data(), static_cast<SQLSMALLINT>(text.size()),
                       nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
  // The text holds the password: wipe it before anything else can see it.
  std::fill(text.begin(), text.end(), '\0');
  if (!SQL_SUCCEEDED(rc)) {
    std::string state;
    const std::string diag = Diagnostic(SQL_HANDLE_DBC, dbc, &state);
    // The server's text may name the user ("password authentication failed for user ...")
    // and a driver may echo the connection string: neither credential may reach a message.
    std::string safe = diag;
    for (const std::string* secret : {&password, &user}) {
      if (secret->empty()) continue;
      for (size_t at = safe.find(*secret); at != std::string::npos;
           at = safe.find(*secret, at + 3)) {
        safe.replace(at, secret->size(), "***");
      }
    }
    throw ClientError(ClientErrorKind::kConnectionLost, safe);
  }
  TRAVIK_ODBC(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0),
              SQL_HANDLE_DBC, dbc);
  char name[256] = {0};
  SQLSMALLINT length = 0;
  TRAVIK_ODBC(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof(name), &length), SQL_HANDLE_DBC, dbc);
  connection->kind = ServerKindOf(name);
  for (const std::string& statement : SessionSetup(connection->kind)) connection->Run(statement);
  return connection;
}

}  // namespace travik
