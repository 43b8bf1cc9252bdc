// Runs the travik tool as a child process, as a user or a script would, and collects what it
// printed and its exit status.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace travik::test {

struct ToolCall {
  std::vector<std::string> args;           // after the program name
  std::map<std::string, std::string> env;  // set for the child (TRAVIK_PASSWORD and
                                           // PGPASSWORD are not inherited)
  bool stderrTerminal = false;             // standard error on a pseudo-terminal
  // Standard input and standard error on one pseudo-terminal, as for a user at a terminal;
  // each reply is typed once standard error shows its prompt, in order.
  bool terminal = false;
  std::vector<std::pair<std::string, std::string>> replies;  // prompt, what is typed
};

struct ToolRun {
  int status = -1;  // the exit status; 128 + signal when it was killed
  std::string out;
  std::string err;
};

ToolRun RunTool(const ToolCall& call);
inline ToolRun RunTool(const std::vector<std::string>& args) {
  ToolCall call;
  call.args = args;
  return RunTool(call);
}

// A file in a fresh temporary folder, removed with the folder.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  // Writes text into the file name and returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace travik::test
