// Where the server password comes from. It never comes from the command line, so it never
// shows in the process's arguments, and the tool never prints it.
#pragma once

#include <optional>
#include <string>

namespace travik::tool {

constexpr const char* kPasswordVariable = "TRAVIK_PASSWORD";

struct PasswordSource {
  std::string file;  // --password-file, or empty
  bool interactive;  // the tool may ask at the terminal
};

struct Password {
  std::string text;   // in the terminal's encoding
  std::string error;  // why no password could be read; empty on success
};

// In this order: the file named by --password-file (its first line), the environment
// variable TRAVIK_PASSWORD, a prompt without echo when the tool is interactive. With none of
// them the password is empty, which servers that authenticate otherwise accept. The variable is
// removed from the environment once read.
Password ReadPassword(const PasswordSource& source);

}  // namespace travik::tool
