// A throwaway PostgreSQL cluster for a test program: initdb into a temporary folder, a free
// port on 127.0.0.1, password authentication for a test user, and the Oracle-style catalogue
// installed into the test database. Nothing is registered system-wide. The cluster is stopped
// and removed when the program ends, also when it fails or is interrupted.
#pragma once

#include <string>

namespace travik::test {

class PgServer {
 public:
  // The program's cluster, started on first use.
  static PgServer& Instance();

  // The test user and its password, and a connection string (psqlODBC's ANSI driver, server,
  // port and database only) for ConnectOracle's database argument.
  static constexpr const char* kUser = "travik";
  static constexpr const char* kPassword = "travik-secret";
  std::string ConnectionString(const std::string& database = "travik_test") const;
  int Port() const;
  // The cluster's log file (log_statement=all: every statement the server ran).
  std::string LogPath() const;

  // Runs SQL (UTF-8) with psql as the test user on database; returns what psql printed
  // (unaligned, tuples only, fields separated by '|'). Fails the test (ADD_FAILURE) and
  // returns "" when psql fails.
  std::string Psql(const std::string& sql, const std::string& database = "travik_test") const;

  // Creates an empty database owned by the test user, with the catalogue installed.
  void CreateDatabase(const std::string& database) const;
  // Runs the catalogue script (sql/postgresql/oracle_catalog.sql) on database, as the tool
  // does; running it again changes nothing.
  void InstallCatalogue(const std::string& database) const;

  // Stops the server at once (pg_ctl stop -m immediate), and starts it again.
  void StopImmediate();
  void Start();

 private:
  PgServer();
  ~PgServer();
  struct State;
  State* state_;
};

}  // namespace travik::test
