/*
 * Runs the tool as a child process with exactly the arguments, environment and terminal a test
 * asks for, and collects what it prints. RunTool prepares everything before the fork, then reads
 * both outputs until they close, typing replies as prompts appear, and finally turns the wait
 * status into one number. TempDir gives a test a folder that goes away with the object.
 */
#include "tool/tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace travik::test {
namespace {

// Does a single read, so call it only after poll reports the descriptor. An interrupted read
// leaves *open set for another try.
void DrainInto(int fd, std::string* text, bool* open) {
  char buffer[4096];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text->append(buffer, static_cast<size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    *open = false;  // end of file; a pseudo-terminal reports EIO once the child is gone
  }
}

}  // namespace

ToolRun RunTool(const ToolCall& call) {
  int outPipe[2];
  if (pipe(outPipe) != 0) throw std::runtime_error("pipe failed");
  // With a terminal, errRead is the pseudo-terminal's master side, which can also be written to;
  // that is how replies are typed.
  int errRead = -1, errWrite = -1;
  if (call.stderrTerminal || call.terminal) {
    if (openpty(&errRead, &errWrite, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error("openpty failed");
  } else {
    int errPipe[2];
    if (pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    errRead = errPipe[0];
    errWrite = errPipe[1];
  }

  std::vector<std::string> envText;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    // The password reaches the tool only as the test says: the test program's own
    // PGPASSWORD (for its psql) would let a child's psql in without one.
    if (name == "TRAVIK_PASSWORD" || name == "PGPASSWORD" || call.env.count(name)) continue;
    envText.push_back(text);
  }
  for (const auto& [name, value] : call.env) envText.push_back(name + "=" + value);
  // Pointers are taken only once envText is complete, because a growing vector moves its strings.
  std::vector<char*> env;
  for (std::string& entry : envText) env.push_back(entry.data());
  env.push_back(nullptr);
  std::vector<std::string> argText{TRAVIK_TOOL_PATH};
  argText.insert(argText.end(), call.args.begin(), call.args.end());
  std::vector<char*> argv;
  for (std::string& arg : argText) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (call.terminal) {
      // The terminal becomes the child's controlling one, as in a login session.
      setsid();
      ioctl(errWrite, TIOCSCTTY, 0);
      dup2(errWrite, STDIN_FILENO);
    } else {
      int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, STDIN_FILENO);
    }
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errWrite, STDERR_FILENO);
    close(outPipe[0]);
    close(errRead);
    execve(argv[0], argv.data(), env.data());
    _exit(127);
  }
  // While the parent held these write ends, the reads would never reach end of file and the loop
  // would not finish.
  close(outPipe[1]);
  close(errWrite);

  ToolRun run;
  bool outOpen = true, errOpen = true;
  size_t nextReply = 0, searchFrom = 0;
  while (outOpen || errOpen) {
    // poll ignores a descriptor of -1, so a closed stream drops out. Waiting on both keeps the
    // child from blocking on a full pipe.
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errRead : -1, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) DrainInto(outPipe[0], &run.out, &outOpen);
    if (fds[1].revents) DrainInto(errRead, &run.err, &errOpen);
    if (nextReply < call.replies.size()) {
      const auto& [prompt, reply] = call.replies[nextReply];
      // Searching the collected text finds a prompt split over two reads. searchFrom moves past an
      // answered prompt, so a repeated one needs a new occurrence.
      if (size_t at = run.err.find(prompt, searchFrom); at != std::string::npos) {
        searchFrom = at + prompt.size();
        ++nextReply;
        if (write(errRead, reply.data(), reply.size()) < 0) break;
      }
    }
  }
  close(outPipe[0]);
  close(errRead);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal gives 128 plus its number, as in a shell: SIGKILL (9) gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "travik-tool-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form doesn't throw on a failed removal, which in a destructor would end the
  // program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(Path(name), std::ios::binary) << text;
  return Path(name);
}

}  // namespace travik::test
