// Progress of long calls, reported to the handler that the host installed
// (TravikSetProgressHandler). Without a handler nothing happens.
#pragma once

#include <string>

namespace travik {

using ProgressHandler = void (*)(void* context, const char* table, long long done,
                                 long long total);

void SetProgressHandler(ProgressHandler handler, void* context);

// Reports rows of one table: every kProgressInterval rows through Step, and once at the end
// through Finish. total is -1 when it is not known.
class ProgressReporter {
 public:
  static constexpr long long kProgressInterval = 5000;

  ProgressReporter(std::string table, long long total);
  void Step(long long done) {
    if (done - lastReported_ >= kProgressInterval) Report(done);
  }
  void Finish(long long done) { Report(done); }

 private:
  void Report(long long done);
  std::string table_;
  long long total_;
  long long lastReported_ = 0;
};

}  // namespace travik
