// What the tool shows of the library's progress reports: a bar on standard error while a
// table moves (only when standard error is a terminal), and a summary when the command ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace travik::tool {

class ProgressDisplay {
 public:
  using Clock = std::chrono::steady_clock;

  struct Table {
    std::string name;      // in the terminal's encoding
    long long rows = -1;   // the last count reported; -1 when nothing was reported
    long long total = -1;  // -1 when not known
    Clock::time_point started;
    Clock::time_point ended;
    bool failed = false;
  };

  // bar: draw the bar on err. Without it the reports are only gathered for the summary.
  ProgressDisplay(bool bar, std::FILE* err);

  // The TravikProgressHandler; context is the display.
  static void Report(void* context, const char* table936, long long done, long long total);

  // Around one call of the library for a table the tool names (export, import), or for a call
  // that names its own tables (import-all: name empty). Reports inside the call go to the
  // named table; reports of other names start tables of their own.
  void BeginCall(const std::string& name);
  // failed: the call reported a failure; a table named in BeginCall is marked so in the
  // summary. (Of a call over several tables the tool cannot tell which one failed.)
  void EndCall(bool failed = false);

  // Removes the bar from the terminal, before another line is written to standard error.
  void ClearBar();

  const std::vector<Table>& tables() const { return tables_; }

  // One line per table: its name, the rows moved and the time taken.
  void PrintSummary(std::FILE* out) const;

 private:
  void Update(const std::string& name, long long done, long long total);
  void Draw(const Table& table, Clock::time_point now);
  // Draws the bar's table as it ended and moves to the next line, leaving it in view.
  void FinishBar();

  bool bar_;
  std::FILE* err_;
  std::vector<Table> tables_;
  bool inCall_ = false;
  size_t callTable_ = 0;          // index of the table named in BeginCall
  bool callNamed_ = false;        // BeginCall named a table
  bool callReported_ = false;     // the named table had a report in this call
  std::string callReportedName_;  // the name the library reported it under
  Clock::time_point lastEvent_;   // start of the next implicit table's time
  Clock::time_point lastDraw_;
  bool barShown_ = false;     // the bar is on the terminal's current line
  bool hasBarTable_ = false;  // barTable_ is the table the bar is about
  size_t barTable_ = 0;
};

}  // namespace travik::tool
