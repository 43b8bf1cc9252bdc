/*
 * Installs a catalogue by running an SQL script through psql as a child process. RunServerSetup
 * reads the address, ends early with success for an Oracle driver, finds the script, builds the
 * connection parameters and hands the password over in a temporary file. RunPsql waits for the
 * child, so the file outlives psql's use of it and goes when RunServerSetup returns. Failures that
 * it detects itself print a reason and return 1.
 */
#include "server_setup.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

#include "server_address.h"

// POSIX leaves this declaration to the program; RunPsql copies the list for the child.
extern char** environ;

namespace travik::tool {
namespace {

namespace fs = std::filesystem;

// A libpq connection parameter value between single quotes.
std::string Quoted(const std::string& value) {
  // The value O'Neil becomes 'O\'Neil'. Without the backslash the quote would end the value and
  // the rest would be read as further parameters.
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// A password file for libpq (PGPASSFILE), readable by its owner only and removed when the
// owner goes: the password travels neither in psql's arguments nor in its environment.
class PasswordFile {
 public:
  explicit PasswordFile(const std::string& password) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/travik-pgpass-XXXXXX";
    // mkstemp writes the final name over the X's, so it needs a buffer it can change, ended by a
    // NUL.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());  // mode 0600
    if (fd < 0) return;
    // Set before the write, so that the destructor also removes a file whose write failed. When
    // mkstemp fails the path stays empty and nothing is removed.
    path_ = name.data();
    // The four stars stand for host, port, database and user, so the entry fits whatever
    // connection psql makes.
    std::string line = "*:*:*:*:";
    for (char c : password) {
      // A colon separates the fields and a backslash escapes, so the password a:b is written as
      // a\:b.
      if (c == ':' || c == '\\') line += '\\';
      line += c;
    }
    line += '\n';
    ok_ = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(fd);
  }
  ~PasswordFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  // A copy would remove the file while the other object still names it.
  PasswordFile(const PasswordFile&) = delete;
  PasswordFile& operator=(const PasswordFile&) = delete;
  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

std::string ExecutableDir() {
  std::error_code error;
  // On Linux this link leads to the running program, whatever the working directory or the way it
  // was called.
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

// Runs psql with args and the extra environment entries; returns its exit status, or -1 when
// it could not be started.
int RunPsql(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> envText;
  for (char** entry = environ; *entry; ++entry) {
    bool replaced = false;
    for (const std::string& extra : extraEnv) {
      // The name keeps its '=', so that PGPASSFILE does not match a longer name that begins the
      // same. The inherited entry is left out because with two entries of one name it is not
      // certain which one the child reads.
      const std::string name = extra.substr(0, extra.find('=') + 1);
      if (std::strncmp(*entry, name.c_str(), name.size()) == 0) replaced = true;
    }
    if (!replaced) envText.emplace_back(*entry);
  }
  envText.insert(envText.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> env;
  // The pointers lead into the strings of envText, so they are taken only once it is complete;
  // adding to it later could move the strings.
  for (std::string& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);
  std::vector<std::string> argText = args;
  std::vector<char*> argv;
  for (std::string& arg : argText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid;
  // Looks psql up in PATH. The child inherits the standard streams, so its own messages reach the
  // user directly.
  if (posix_spawnp(&pid, "psql", nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait; without another try, status would be read before psql had
  // ended.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal gives 128 plus its number, as in a shell: signal 9 gives 137. This
  // keeps -1 for a failed start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::string FindCatalogScript(const std::string& given) {
  // A given path that is no regular file yields an empty result rather than one of the default
  // places, so a mistyped path does not run another script.
  if (!given.empty()) return fs::is_regular_file(given) ? given : std::string();
  std::vector<fs::path> candidates;
  if (std::string dir = ExecutableDir(); !dir.empty())
    candidates.push_back(fs::path(dir) / "../share/travik/oracle_catalog.sql");
  candidates.push_back(fs::path(TRAVIK_SOURCE_DIR) / "sql/postgresql/oracle_catalog.sql");
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    // With the error code, a place that cannot be examined is passed over instead of throwing.
    // Normalizing turns /usr/bin/../share into /usr/share for the messages.
    if (fs::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
  }
  return {};
}

int RunServerSetup(const SetupRequest& request) {
  ServerAddress address = ReadServerAddress(request.server);
  if (!address.error.empty()) {
    std::cerr << "travik server-setup: " << address.error << '\n';
    return 1;
  }
  if (IsOracleDriver(address.driver)) {
    std::cout << kOracleNeedsNothing << '\n';
    return 0;
  }
  const std::string script = FindCatalogScript(request.script);
  if (script.empty()) {
    std::cerr << "travik server-setup: cannot find the catalogue script "
              << (request.script.empty() ? "oracle_catalog.sql" : request.script) << '\n';
    return 1;
  }
  const std::string user = request.user.empty() ? address.user : request.user;
  std::string conninfo = "options='-c client_min_messages=warning'";
  // Empty parts are left out, so that libpq applies its own defaults for them.
  if (!address.host.empty()) conninfo += " host=" + Quoted(address.host);
  if (!address.port.empty()) conninfo += " port=" + Quoted(address.port);
  if (!address.database.empty()) conninfo += " dbname=" + Quoted(address.database);
  if (!user.empty()) conninfo += " user=" + Quoted(user);

  // Must stay in scope until RunPsql returns, since its destructor deletes the file that
  // PGPASSFILE names.
  PasswordFile passwordFile(request.password);
  if (!passwordFile.ok()) {
    std::cerr << "travik server-setup: cannot write a temporary password file for psql\n";
    return 1;
  }
  // The script is UTF-8; no password prompt from psql, which would hang a script.
  const int status =
      RunPsql({"psql", "-X", "-q", "-w", "-v", "ON_ERROR_STOP=1", "-d", conninfo, "-f", script},
              {"PGPASSFILE=" + passwordFile.path(), "PGCLIENTENCODING=UTF8"});
  if (status == -1) {
    std::cerr << "travik server-setup: cannot start psql (is the postgresql-client package "
                 "installed?)\n";
    return 1;
  }
  // ON_ERROR_STOP makes psql stop with a nonzero status at the first failing statement; without it
  // a script that failed halfway could still end with 0 and count as installed.
  if (status != 0) {
    std::cerr << "travik server-setup: psql stopped with status " << status << " while running "
              << script << '\n';
    return 1;
  }
  std::cout << "Installed the Oracle-style catalogue from " << script << " into database "
            << (address.database.empty() ? "(default)" : address.database) << ".\n"
            << kOracleNeedsNothing << '\n';
  return 0;
}

}  // namespace travik::tool
