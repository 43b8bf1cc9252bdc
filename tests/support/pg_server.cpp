/*
 * Runs a private PostgreSQL server as a child process of the test program. The first Instance()
 * call clears leftover clusters, makes a temporary folder, runs initdb, starts the server, then
 * creates the test role and database; each step needs the one before. Helper commands go through
 * Shell, but Spawn forks the server itself so that its process number is known. g_postmaster
 * repeats that number for the exit and signal handlers, which have no object to ask.
 */
#include "support/pg_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace travik::test {
namespace {

constexpr const char* kBin = "/usr/lib/postgresql/15/bin";
volatile pid_t g_postmaster = 0;

// Returns standard output only. *status is pclose's raw wait status, so exit code 1 arrives as
// 256, or -1 when popen fails; callers compare it with 0.
std::string Shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    *status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// Makes one shell word: O'Hare becomes 'O'\''Hare', which closes the quotes, adds an escaped quote
// and opens them again.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port lets the kernel choose one; getsockname reads it back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// Clusters left by a test program that was killed: their owner process is gone.
void RemoveStaleClusters() {
  DIR* dir = opendir("/tmp");
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.rfind("travik-pg-", 0) != 0) continue;
    const std::string path = "/tmp/" + name;
    std::ifstream owner(path + "/owner.pid");
    pid_t pid = 0;
    // Signal 0 sends nothing and only tests for the process. A folder without a readable owner
    // number is kept, since another program may have just created it.
    if (!(owner >> pid) || pid <= 0 || kill(pid, 0) == 0) continue;
    std::ifstream postmaster(path + "/data/postmaster.pid");
    pid_t server = 0;
    if (postmaster >> server && server > 0) kill(server, SIGKILL);
    int status;
    Shell("rm -rf " + Quoted(path), &status);
  }
  closedir(dir);
}

void KillServerNow() {
  if (g_postmaster > 0) kill(g_postmaster, SIGQUIT);
}

// Raising the signal again under its default action ends the program by that signal, so its parent
// sees the real cause.
void OnSignal(int signal) {
  KillServerNow();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

}  // namespace

struct PgServer::State {
  std::string dir;
  int port = 0;
  bool asRoot = false;
  uid_t uid = 0;
  gid_t gid = 0;
  pid_t pid = 0;

  std::string AsServerUser(const std::string& command) const {
    return asRoot ? "runuser -u postgres -- " + command : command;
  }

  void Run(const std::string& command) const {
    int status = 0;
    const std::string out = Shell(command + " 2>&1", &status);
    if (status != 0) throw std::runtime_error(command + ": " + out);
  }

  void Spawn() {
    const pid_t child = fork();
    if (child == 0) {
      // The server dies with the test program, also when it is killed.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // postgres refuses to run as root. The group changes first, because the process can't change
      // it once root is given up.
      if (asRoot) {
        setgid(gid);
        setuid(uid);
      }
      // Appending keeps the earlier statements when Start follows StopImmediate.
      const std::string log = dir + "/postgres.log";
      freopen(log.c_str(), "a", stderr);
      freopen("/dev/null", "w", stdout);
      const std::string bin = std::string(kBin) + "/postgres";
      const std::string portText = std::to_string(port);
      const std::string data = dir + "/data";
      execl(bin.c_str(), "postgres", "-D", data.c_str(), "-p", portText.c_str(), "-k", dir.c_str(),
            "-c", "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off",
            "-c", "full_page_writes=off", "-c", "log_statement=all", "-c", "max_connections=50",
            "-c", "shared_buffers=32MB", (char*)nullptr);
      // _exit skips the exit handlers copied from the test program, such as the one that removes
      // the cluster's folder.
      _exit(127);
    }
    pid = child;
    g_postmaster = child;
    // 300 waits of 50 ms give the server at least 15 seconds.
    for (int i = 0; i < 300; ++i) {
      int status = 0;
      Shell(std::string(kBin) + "/pg_isready -q -h " + dir + " -p " + std::to_string(port),
            &status);
      if (status == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("postgres did not start; see " + dir + "/postgres.log");
  }

  // SIGQUIT is PostgreSQL's immediate shutdown. With both numbers zeroed after waitpid, a second
  // Stop does nothing and the handlers can't signal a reused number.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGQUIT);
    int status;
    waitpid(pid, &status, 0);
    pid = 0;
    g_postmaster = 0;
  }

  // Connects through the socket in dir, where initdb set trust, so no password is needed. args
  // must already be quoted for the shell. ON_ERROR_STOP makes a failing script statement a
  // non-zero exit, which Run throws.
  std::string SuperPsql(const std::string& db, const std::string& args) const {
    return AsServerUser(std::string(kBin) + "/psql -X -q -v ON_ERROR_STOP=1 -h " + dir + " -p " +
                        std::to_string(port) + " -U postgres -d " + db + " " + args);
  }
};

PgServer& PgServer::Instance() {
  static PgServer server;
  return server;
}

PgServer::PgServer() : state_(new State) {
  RemoveStaleClusters();
  State& s = *state_;
  char pattern[] = "/tmp/travik-pg-XXXXXX";
  s.dir = mkdtemp(pattern);
  { std::ofstream(s.dir + "/owner.pid") << getpid(); }
  s.asRoot = geteuid() == 0;
  if (s.asRoot) {
    passwd* pw = getpwnam("postgres");
    if (pw == nullptr) throw std::runtime_error("no postgres system user");
    s.uid = pw->pw_uid;
    s.gid = pw->pw_gid;
    // mkdtemp's folder is open to its owner alone, so initdb, run as postgres, could not write
    // there otherwise.
    chown(s.dir.c_str(), s.uid, s.gid);
  }
  // Registered before construction ends, so at a normal exit it runs after ~PgServer and finds 0.
  // It matters when the constructor throws and no destructor runs.
  std::atexit([] { KillServerNow(); });
  for (int sig : {SIGINT, SIGTERM, SIGABRT, SIGSEGV, SIGHUP}) signal(sig, OnSignal);
  s.Run(s.AsServerUser(std::string(kBin) + "/initdb -D " + s.dir +
                       "/data -U postgres -E UTF8 --locale=C.UTF-8 --no-sync "
                       "--auth-local=trust --auth-host=scram-sha-256"));
  s.port = FreePort();
  s.Spawn();
  s.Run(s.SuperPsql("postgres", "-c " + Quoted(std::string("create role ") + kUser +
                                               " login createrole password '" + kPassword + "'")));
  CreateDatabase("travik_test");
  setenv("PGPASSWORD", kPassword, 1);
}

PgServer::~PgServer() {
  state_->Stop();
  int status;
  Shell("rm -rf " + Quoted(state_->dir), &status);
  delete state_;
}

std::string PgServer::ConnectionString(const std::string& database) const {
  return "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=" + std::to_string(state_->port) +
         ";Database=" + database + ";";
}

int PgServer::Port() const {
  return state_->port;
}

std::string PgServer::LogPath() const {
  return state_->dir + "/postgres.log";
}

// Standard error goes to a file, so notices never mix with the result. One final newline is cut;
// rows stay separated by newlines.
std::string PgServer::Psql(const std::string& sql, const std::string& database) const {
  const std::string errFile = state_->dir + "/psql.err";
  const std::string command = std::string(kBin) +
                              "/psql -X -q -v ON_ERROR_STOP=1 -At -F '|' -h 127.0.0.1 -p " +
                              std::to_string(state_->port) + " -U " + kUser + " -d " + database +
                              " -c " + Quoted(sql) + " 2>" + errFile;
  int status = 0;
  std::string out = Shell("PGPASSWORD=" + std::string(kPassword) + " " + command, &status);
  if (status != 0) {
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    ADD_FAILURE() << "psql failed on: " << sql << "\n" << text.str();
    return "";
  }
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// database is unquoted in the SQL, which folds it to lower case, but psql's -d takes it literally,
// so pass lower-case names. The grant connects to the new database because a schema belongs to one
// database.
void PgServer::CreateDatabase(const std::string& database) const {
  const State& s = *state_;
  s.Run(s.SuperPsql("postgres", "-c " + Quoted("create database " + database + " owner " + kUser +
                                               " encoding 'UTF8'")));
  s.Run(
      s.SuperPsql(database, "-c " + Quoted(std::string("grant all on schema public to ") + kUser)));
  InstallCatalogue(database);
}

void PgServer::InstallCatalogue(const std::string& database) const {
  const State& s = *state_;
  s.Run(s.SuperPsql(database,
                    "-f " + std::string(TRAVIK_SOURCE_DIR) + "/sql/postgresql/oracle_catalog.sql"));
}

void PgServer::StopImmediate() {
  state_->Stop();
}
// Reuses the port and data folder, so earlier connection strings stay valid.
void PgServer::Start() {
  state_->Spawn();
}

}  // namespace travik::test
