// Counts of a pageprep batch; see BatchTally.h.
#include "BatchTally.h"

#include <cinttypes>
#include <cstdio>

#include "StopSignal.h"

namespace pageprep_tool {
namespace {

// How many numbers encode() writes and decode() demands; a new counter changes this, both formats
// and add().
constexpr int kFields = 9;

}  // namespace

void BatchTally::add(const BatchTally& other) {
  pages += other.pages;
  written += other.written;
  unchanged += other.unchanged;
  kept += other.kept;
  failed += other.failed;
  stopped += other.stopped;
  turned += other.turned;
  blank += other.blank;
  colour += other.colour;
}

std::string BatchTally::encode() const {
  // Nine 64-bit numbers of at most 20 characters and eight spaces make 188, so the text fits
  // uncut.
  char text[256];
  std::snprintf(text, sizeof text, "%" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64 " %" PRId64
                " %" PRId64 " %" PRId64, pages, written, unchanged, kept, failed, stopped, turned, blank, colour);
  return text;
}

bool BatchTally::decode(const std::string& text, BatchTally* tally) {
  BatchTally t;
  // The numbers carry no names, so their order here must be that of encode().
  const int read = std::sscanf(text.c_str(), "%" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64 " %" SCNd64
                               " %" SCNd64 " %" SCNd64 " %" SCNd64, &t.pages, &t.written, &t.unchanged, &t.kept,
                               &t.failed, &t.stopped, &t.turned, &t.blank, &t.colour);
  // sscanf returns how many numbers it converted: "3 2 1" gives 3 and an empty text EOF, both
  // refused before `*tally` is touched. Text after the ninth number is not noticed.
  if (read != kFields) return false;
  *tally = t;
  return true;
}

std::string summary_text(const BatchTally& t, int64_t files_done, int64_t files, double seconds, int stop_signal) {
  const auto n = [](int64_t value) { return std::to_string(value); };
  std::string text = stop_signal != 0 ? std::string("stopped by ") + signal_name(stop_signal) + ": " : "";
  char time[32];
  std::snprintf(time, sizeof time, "%.1f s", seconds);
  // Unchanged pages count as done: 5 written and 1 unchanged give "6 done (1 unchanged, ...". The
  // files begun are named only after a stop, as in "2 of 8 file(s)".
  text += n(t.pages) + " page(s) in " + (stop_signal != 0 ? n(files_done) + " of " : "") + n(files) + " file(s), " +
          time + ": " + n(t.written + t.unchanged) + " done";
  if (t.unchanged > 0) text += " (" + n(t.unchanged) + " unchanged, not written: --write-unchanged writes them)";
  text += ", " + n(t.kept) + " kept, " + n(t.failed) + " failed";
  if (t.stopped > 0) text += ", " + n(t.stopped) + " not written (stopped)";
  return text + "; " + n(t.turned) + " turned, " + n(t.blank) + " blank, " + n(t.colour) + " colour";
}

}  // namespace pageprep_tool
