#include "password.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

namespace travik::tool {
namespace {

void StripLineEnd(std::string* line) {
  while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
}

// The terminal's settings while echo is off, for the signal handler below.
termios g_savedTerminal;
volatile sig_atomic_t g_echoOffFd = -1;

// Interrupted at the prompt: the terminal gets its echo back before the tool dies.
void RestoreEchoAndDie(int signal) {
  if (g_echoOffFd >= 0) tcsetattr(g_echoOffFd, TCSANOW, &g_savedTerminal);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Turns terminal echo off for its lifetime and back on in its destructor, or when the tool
// is interrupted. Typed-ahead input is kept (TCSANOW), so a password typed early still counts.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd), active_(tcgetattr(fd, &g_savedTerminal) == 0) {
    if (!active_) return;
    g_echoOffFd = fd_;
    previousInt_ = std::signal(SIGINT, RestoreEchoAndDie);
    previousTerm_ = std::signal(SIGTERM, RestoreEchoAndDie);
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(fd_, TCSANOW, &quiet);
  }
  ~EchoOff() {
    if (!active_) return;
    tcsetattr(fd_, TCSANOW, &g_savedTerminal);
    g_echoOffFd = -1;
    std::signal(SIGINT, previousInt_);
    std::signal(SIGTERM, previousTerm_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  bool active_;
  void (*previousInt_)(int) = SIG_DFL;
  void (*previousTerm_)(int) = SIG_DFL;
};

Password FromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, "cannot read the password file " + path + ": " + std::strerror(errno)};
  Password password;
  std::getline(in, password.text);
  StripLineEnd(&password.text);
  return password;
}

Password FromPrompt() {
  Password password;
  {
    // Echo goes off before the prompt shows, so nothing typed after it is echoed.
    EchoOff echoOff(STDIN_FILENO);
    std::cerr << "Password: " << std::flush;
    if (!std::getline(std::cin, password.text)) password.error = "no password was entered";
  }
  std::cerr << '\n';
  StripLineEnd(&password.text);
  return password;
}

}  // namespace

Password ReadPassword(const PasswordSource& source) {
  if (!source.file.empty()) return FromFile(source.file);
  if (const char* variable = std::getenv(kPasswordVariable)) {
    Password password{variable, {}};
    // No program that the tool starts inherits it.
    unsetenv(kPasswordVariable);
    return password;
  }
  if (source.interactive) return FromPrompt();
  return {};
}

}  // namespace travik::tool
