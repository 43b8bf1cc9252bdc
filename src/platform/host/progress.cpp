/*
 * Holds one process-wide handler with its context, and passes each report of every
 * ProgressReporter to the handler installed at that moment.
 */
#include "platform/host/progress.h"

#include <utility>

namespace travik {
namespace {

ProgressHandler g_progress = nullptr;
void* g_progressContext = nullptr;

}  // namespace

void SetProgressHandler(ProgressHandler handler, void* context) {
  g_progress = handler;
  g_progressContext = handler ? context : nullptr;
}

ProgressReporter::ProgressReporter(std::string table, long long total)
    : table_(std::move(table)), total_(total) {}

void ProgressReporter::Report(long long done) {
  // Recorded even without a handler, so Step measures its next interval from here.
  lastReported_ = done;
  if (g_progress) g_progress(g_progressContext, table_.c_str(), done, total_);
}

}  // namespace travik
