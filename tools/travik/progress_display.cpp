/*
 * Turns a stream of row counts into one line redrawn on the terminal and a list of timed tables
 * for a closing summary. The caller puts BeginCall and EndCall around a library call; Report
 * receives the counts, converts the name and passes it to Update, which picks or adds an entry in
 * tables_ and, with the bar on, draws it. Entries are remembered by index, because adding a table
 * may move the others in memory. PrintSummary reads the same list and works without the bar.
 */
#include "progress_display.h"

#include <algorithm>
#include <cctype>
#include <cwchar>

#include "terminal_text.h"

namespace travik::tool {
namespace {

using Seconds = std::chrono::duration<double>;

// The library upper-cases table names; a name the user typed in lower case is the same table.
bool SameName(const std::string& a, const std::string& b) {
  // The sizes are compared first, so that std::equal cannot run past the end of b. The casts
  // matter because toupper is undefined for a negative char, which a byte above 127 may be.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

std::string Grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, this one included, are a multiple of
    // three: 1234567 gets one at i = 1 and i = 4, giving 1,234,567. The test on i keeps 123456
    // from starting with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

// Columns that text takes on the terminal: a Chinese character takes two. Text the locale
// cannot decode counts a column a byte.
size_t DisplayWidth(const std::string& text) {
  std::mbstate_t state{};
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    wchar_t c;
    const size_t n = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
    // A NUL, an invalid sequence and a cut-off character are handled alike. The state is reset
    // because it is not usable after an error, and stepping one byte keeps the loop moving.
    if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
      state = {};
      ++width;
      ++i;
      continue;
    }
    const int columns = wcwidth(c);
    // wcwidth gives -1 for a character that cannot be printed; cast as it is, that would become a
    // huge width.
    width += columns < 0 ? 1 : static_cast<size_t>(columns);
    i += n;
  }
  return width;
}

std::string PaddedRight(const std::string& text, size_t width) {
  // Pads by columns, since the width in a printf format counts bytes and would misalign Chinese
  // names. Text wider than the column is returned uncut.
  const size_t shown = DisplayWidth(text);
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else {
    // Rounding comes before the split, so that it carries into minutes and hours: 3599.6 becomes
    // 3600 and prints 1:00:00.
    long long whole = static_cast<long long>(seconds + 0.5);
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  }
  return text;
}

}  // namespace

ProgressDisplay::ProgressDisplay(bool bar, std::FILE* err)
    : bar_(bar), err_(err), lastEvent_(Clock::now()) {}

void ProgressDisplay::Report(void* context, const char* table936, long long done, long long total) {
  static_cast<ProgressDisplay*>(context)->Update(FromCp936(table936 ? table936 : ""), done, total);
}

void ProgressDisplay::BeginCall(const std::string& name) {
  inCall_ = true;
  callNamed_ = !name.empty();
  callReported_ = false;
  lastEvent_ = Clock::now();
  if (callNamed_) {
    // The counts stay at -1 until a report comes; if none does, the summary says "not reported".
    tables_.push_back({name, -1, -1, lastEvent_, lastEvent_});
    callTable_ = tables_.size() - 1;
  }
}

void ProgressDisplay::EndCall(bool failed) {
  // A failure's message follows at once; a table that is done keeps its last counts in view.
  if (failed) {
    // ClearBar keeps hasBarTable_, so it is dropped here; otherwise the next table's first report
    // would make FinishBar print the failed table's line again.
    ClearBar();
    hasBarTable_ = false;
  } else {
    FinishBar();
  }
  // Set after FinishBar, whose rate runs up to the last report. The summary's time covers the
  // whole call, including the part after that report.
  const Clock::time_point now = Clock::now();
  if (callNamed_) {
    tables_[callTable_].ended = now;
    tables_[callTable_].failed = failed;
  }
  inCall_ = false;
  callNamed_ = false;
}

void ProgressDisplay::Update(const std::string& name, long long done, long long total) {
  const Clock::time_point now = Clock::now();
  Table* table = nullptr;
  const bool named = inCall_ && callNamed_;
  // The named table takes the first report of its call under any name: an import may report
  // its destination rather than its source.
  if (named && (!callReported_ || SameName(callReportedName_, name))) {
    table = &tables_[callTable_];
    callReported_ = true;
    callReportedName_ = name;
  }
  if (table == nullptr && !named) {
    // Searches from the newest entry back, so that of two entries with the same name the later one
    // takes the report.
    auto found = std::find_if(tables_.rbegin(), tables_.rend(),
                              [&](const Table& t) { return SameName(t.name, name); });
    if (found != tables_.rend()) table = &*found;
  }
  if (table == nullptr) {
    // The new table's time starts at the previous event, not at this report: if the last report
    // came at 10 s and this one at 12 s, the table already shows 2 s.
    tables_.push_back({name, -1, -1, lastEvent_, lastEvent_});
    table = &tables_.back();
  }
  table->rows = done;
  table->total = total;
  table->ended = now;
  lastEvent_ = now;
  if (!bar_) return;
  const size_t index = static_cast<size_t>(table - tables_.data());
  // A call over several tables leaves a finished line for each.
  if (hasBarTable_ && index != barTable_) FinishBar();
  barTable_ = index;
  hasBarTable_ = true;
  // An unknown total (-1) never counts as final, while 0 rows of 0 does.
  const bool final = total >= 0 && done >= total;
  // Redraws at most every 100 ms, except when no bar is on the line or the table has just reached
  // its total.
  if (barShown_ && !final && now - lastDraw_ < std::chrono::milliseconds(100)) return;
  Draw(*table, now);
}

void ProgressDisplay::Draw(const Table& table, Clock::time_point now) {
  // The rate up to the last report, so that a line drawn later does not slow it down.
  const double seconds = Seconds(table.ended - table.started).count();
  const double rate = seconds > 0 ? static_cast<double>(table.rows) / seconds : 0;
  // Goes back to the first column and erases to the end of the line, so that a shorter text leaves
  // no remains of a longer one.
  std::string line = "\r\033[K" + table.name + "  " + Grouped(table.rows) + " rows";
  if (seconds > 0) line += "  " + Grouped(static_cast<long long>(rate)) + " rows/s";
  if (table.total > 0) {
    // Capped at 1 because more rows than the total would make the count of dots negative. With 500
    // of 2000 rows after 10 s, the fraction 0.25 gives 6 marks, 18 dots and 25%, and at 50 rows/s
    // the remaining 1500 give an ETA of 30.0 s.
    const double fraction =
        std::min(1.0, static_cast<double>(table.rows) / static_cast<double>(table.total));
    constexpr int kWidth = 24;
    const int filled = static_cast<int>(fraction * kWidth);
    line += "  [" + std::string(static_cast<size_t>(filled), '#') +
            std::string(static_cast<size_t>(kWidth - filled), '.') + "]";
    char percent[16];
    std::snprintf(percent, sizeof percent, " %3d%%", static_cast<int>(fraction * 100));
    line += percent;
    if (rate > 0 && table.rows < table.total)
      line += "  ETA " + Duration(static_cast<double>(table.total - table.rows) / rate);
  } else if (table.total == 0) {
    line += "  100%";
  }
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
  lastDraw_ = now;
  barShown_ = true;
}

void ProgressDisplay::FinishBar() {
  if (!hasBarTable_) return;
  // Drawn once more because the 100 ms limit in Update may have held back the last counts.
  Draw(tables_[barTable_], Clock::now());
  std::fputs("\n", err_);
  std::fflush(err_);
  barShown_ = false;
  hasBarTable_ = false;
}

void ProgressDisplay::ClearBar() {
  if (!barShown_) return;
  std::fputs("\r\033[K", err_);
  std::fflush(err_);
  barShown_ = false;
}

void ProgressDisplay::PrintSummary(std::FILE* out) const {
  if (tables_.empty()) return;
  // The least width is that of the heading "table".
  size_t width = 5;
  for (const Table& table : tables_) width = std::max(width, DisplayWidth(table.name));
  std::fprintf(out, "%s  %12s  %10s\n", PaddedRight("table", width).c_str(), "rows", "time");
  for (const Table& table : tables_) {
    const std::string rows = table.rows < 0 ? "not reported" : Grouped(table.rows);
    std::fprintf(out, "%s  %12s  %10s%s\n", PaddedRight(table.name, width).c_str(), rows.c_str(),
                 Duration(Seconds(table.ended - table.started).count()).c_str(),
                 table.failed ? "  failed" : "");
  }
}

}  // namespace travik::tool
