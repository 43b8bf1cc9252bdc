// The progress bar as drawn for the reports a table gets: with a known total it shows a
// percentage and an estimate, without one the counts only; a finished table keeps its line.
#include "progress_display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace travik::tool {
namespace {

class Captured {
 public:
  Captured() : file_(std::tmpfile()) {}
  ~Captured() { std::fclose(file_); }
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  std::FILE* file_;
};

TEST(ProgressDisplay, KnownTotalShowsPercentageAndEstimate) {
  Captured err;
  ProgressDisplay display(true, err.file());
  display.BeginCall("emp");
  ProgressDisplay::Report(&display, "EMP", 2500, 10000);
  const std::string quarter = err.Text();
  EXPECT_NE(quarter.find("emp  2,500 rows"), std::string::npos) << quarter;
  EXPECT_NE(quarter.find("[######..................]  25%"), std::string::npos) << quarter;
  EXPECT_NE(quarter.find("ETA "), std::string::npos) << quarter;
  // The last report is drawn at once, however soon it follows.
  ProgressDisplay::Report(&display, "EMP", 10000, 10000);
  display.EndCall();
  const std::string done = err.Text().substr(quarter.size());
  EXPECT_NE(done.find("emp  10,000 rows"), std::string::npos) << done;
  EXPECT_NE(done.find("[########################] 100%"), std::string::npos) << done;
  EXPECT_EQ(done.back(), '\n');
  ASSERT_EQ(display.tables().size(), 1u);
  EXPECT_EQ(display.tables()[0].rows, 10000);
}

// An import may report its destination: the table the user named takes those reports.
TEST(ProgressDisplay, NamedTableTakesReportsUnderTheLibrarysName) {
  Captured err;
  ProgressDisplay display(false, err.file());
  display.BeginCall("emp");
  ProgressDisplay::Report(&display, "EMP_COPY", 5000, -1);
  ProgressDisplay::Report(&display, "EMP_COPY", 6000, -1);
  display.EndCall();
  ASSERT_EQ(display.tables().size(), 1u);
  EXPECT_EQ(display.tables()[0].name, "emp");
  EXPECT_EQ(display.tables()[0].rows, 6000);
}

TEST(ProgressDisplay, UnknownTotalShowsCountsOnly) {
  Captured err;
  ProgressDisplay display(true, err.file());
  display.BeginCall("emp");
  ProgressDisplay::Report(&display, "EMP", 5000, -1);
  display.EndCall();
  const std::string text = err.Text();
  EXPECT_NE(text.find("emp  5,000 rows"), std::string::npos) << text;
  EXPECT_EQ(text.find('%'), std::string::npos) << text;
  EXPECT_EQ(text.find("ETA"), std::string::npos) << text;
}

// A call over several tables (import-all) names none of them: each reported name becomes a
// table of the summary, in the order reported, and each keeps a finished line.
TEST(ProgressDisplay, CallOverSeveralTablesListsEachReportedTable) {
  Captured err, out;
  ProgressDisplay display(true, err.file());
  display.BeginCall("");
  ProgressDisplay::Report(&display, "A", 5000, -1);
  ProgressDisplay::Report(&display, "A", 7000, -1);
  ProgressDisplay::Report(&display, "B", 12, -1);
  display.EndCall();
  ASSERT_EQ(display.tables().size(), 2u);
  EXPECT_EQ(display.tables()[0].rows, 7000);
  EXPECT_EQ(display.tables()[1].rows, 12);
  const std::string text = err.Text();
  EXPECT_NE(text.find("A  7,000 rows"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  display.PrintSummary(out.file());
  const std::string summary = out.Text();
  EXPECT_EQ(summary.substr(0, summary.find('\n')), "table          rows        time");
  EXPECT_NE(summary.find("\nA             7,000"), std::string::npos) << summary;
  EXPECT_NE(summary.find("\nB                12"), std::string::npos) << summary;
}

TEST(ProgressDisplay, NoBarDrawsNothingButKeepsTheCounts) {
  Captured err;
  ProgressDisplay display(false, err.file());
  display.BeginCall("emp");
  ProgressDisplay::Report(&display, "EMP", 300, 300);
  display.EndCall(true);
  EXPECT_EQ(err.Text(), "");
  EXPECT_EQ(display.tables()[0].rows, 300);
  EXPECT_TRUE(display.tables()[0].failed);
}

}  // namespace
}  // namespace travik::tool
