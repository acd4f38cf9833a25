// Timing slots and the timing report; see Timing.h.
#include "pageprep/Timing.h"

#include <array>
#include <cstring>
#include <string>

#include "internal/FileAccess.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/TextRules.h"
#include "tarn/platform/Timer.h"

namespace {

// In seconds. An interval must be below this to be recorded as the shortest, so a slot that was
// started but never stopped still reports this value as its Min.
constexpr double kShortestResetValue = 999999990.0;
constexpr double kMillisecondsPerSecond = 1000.0;
// Slots whose numbers are multiples of this head a group in the report.
constexpr int32_t kSlotGroup = 100;
// The buffer size that report paths are read into.
constexpr int32_t kPathBufferSize = 256;
constexpr int kSummaryRuleLength = 81;
constexpr int kSummaryIndent = 38;

// Times are kept in seconds and turned into milliseconds when printed, while start and stop are
// raw counter ticks. The two "_at" fields hold the number of the run, counted from 1, with -1 for
// none yet.
struct TimingSlot {
  double total = 0.0;
  double longest = 0.0;
  int32_t longest_at = -1;
  int32_t count = 0;
  double shortest = kShortestResetValue;
  int32_t shortest_at = -1;
  int64_t start = 0;
  int64_t stop = 0;
};

std::array<TimingSlot, kTimingSlotCount> g_slots;

void performance_counter(int64_t* counter, int64_t* frequency) {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  *counter = value.QuadPart;
  if (frequency != nullptr) {
    LARGE_INTEGER rate;
    QueryPerformanceFrequency(&rate);
    *frequency = rate.QuadPart;
  }
}

// Start and stop both read through this pointer, so a replacement must accept a null frequency,
// which is what a start passes.
timing_counter_fn g_counter = performance_counter;

TimingSlot* slot_at(int32_t n) {
  return (n >= 0 && n < kTimingSlotCount) ? &g_slots[static_cast<size_t>(n)] : nullptr;
}

// The text goes to stdout even without a file. It is written with fputs, so a percent sign in a
// slot name is not taken as a format.
void emit(const std::string& text, std::FILE* file) {
  if (file != nullptr) std::fputs(text.c_str(), file);
  std::fputs(text.c_str(), stdout);
}

std::string slot_line(const char (*names)[kTimingNameLength], int32_t n, const TimingSlot& slot) {
  const bool heads_group = n % kSlotGroup == 0;
  std::string line = heads_group ? "" : "   ";
  if (names != nullptr) {
    // The precision bounds the read to the name's array, so a name that fills it without a
    // terminator is still printed correctly.
    line += format_c(" %.*s ", kTimingNameLength, names[n]);
  } else {
    line += format_c(" #%5d: ", n);
  }
  if (heads_group) line += "   ";
  const double total_ms = slot.total * kMillisecondsPerSecond;
  line += format_c("Number: %5d  Time: %9.2f ", slot.count, total_ms);
  // The division relies on the caller having refused slots with a count below 1. A total of 0.5 s
  // over 4 runs prints a Time of 500.00 and an Avg of 125.00.
  line += format_c("Avg: %9.2f Max: %9.2f (%5d) Min: %9.2f (%5d) ms\n", total_ms / slot.count,
                   slot.longest * kMillisecondsPerSecond, slot.longest_at,
                   slot.shortest * kMillisecondsPerSecond, slot.shortest_at);
  return line;
}

std::string summary_lines() {
  double totals = 0.0;
  double averages = 0.0;
  // Just the group heads 0, 100, 200 and so on are added up. Avg is the sum of their averages, not
  // a mean over runs: 2 runs taking 0.2 s in slot 0 and 1 run taking 0.1 s in slot 100 give Time
  // 300.00 and Avg 200.00.
  for (int32_t n = 0; n < kTimingSlotCount; n += kSlotGroup) {
    const TimingSlot& slot = g_slots[static_cast<size_t>(n)];
    totals += slot.total * kMillisecondsPerSecond;
    if (slot.count > 0) averages += slot.total * kMillisecondsPerSecond / slot.count;
  }
  std::string text(kSummaryRuleLength, '-');
  text += "\n";
  text += std::string(kSummaryIndent, ' ');
  text += format_c("Time: %9.2f msecs ", totals);
  text += format_c("Avg: %9.2f msecs\n", averages);
  return text;
}

// The image bag is filled in even when timing is off, and the stop routine reuses it to look up
// the report path. A missing switch leaves the flag at 0, and values other than 1 also count as
// off.
bool module_timing_on(int32_t bag, int32_t* image_bag) {
  get_current_image_bag(bag, 1, image_bag);
  int32_t on = 0;
  get_attribute_int(*image_bag, kTimingSwitchKey, kAttributeValue, &on);
  return on == 1;
}

}  // namespace

void set_timing_counter(timing_counter_fn counter) {
  g_counter = counter != nullptr ? counter : performance_counter;
}

void timing_reset_slot(int32_t n) {
  if (TimingSlot* slot = slot_at(n)) *slot = TimingSlot{};
}

void timing_start_slot(int32_t n) {
  TimingSlot* slot = slot_at(n);
  if (slot == nullptr) return;
  g_counter(&slot->start, nullptr);
  // Counting at the start means that the matching stop sees the number of its own run, which it
  // stores for the longest and shortest times.
  ++slot->count;
}

void timing_stop_slot(int32_t n) {
  TimingSlot* slot = slot_at(n);
  if (slot == nullptr) return;
  int64_t frequency = 0;
  g_counter(&slot->stop, &frequency);
  // Ticks divided by ticks per second give seconds. A counter that reports no frequency yields 0.0
  // instead of a division by zero.
  const double interval =
      frequency > 0 ? static_cast<double>(slot->stop - slot->start) / static_cast<double>(frequency) : 0.0;
  slot->total += interval;
  // Both comparisons are strict, so on a tie the earlier run keeps its place. The first run
  // normally sets both, but an interval of exactly 0 leaves longest_at at -1.
  if (interval < slot->shortest) {
    slot->shortest = interval;
    slot->shortest_at = slot->count;
  }
  if (interval > slot->longest) {
    slot->longest = interval;
    slot->longest_at = slot->count;
  }
}

void timing_reset_all() {
  for (int32_t n = 0; n < kTimingSlotCount; ++n) timing_reset_slot(n);
}

void report_timing_slot(const char (*names)[kTimingNameLength], int32_t n, std::FILE* file) {
  // The summary number is tested before the range check, as it stands for a report and not for a
  // slot.
  if (n == kTimingSummary) {
    emit(summary_lines(), file);
    return;
  }
  const TimingSlot* slot = slot_at(n);
  if (slot == nullptr || slot->count < 1) return;
  emit(slot_line(names, n, *slot), file);
}

void module_timing_start(int32_t bag) {
  int32_t image_bag = 0;
  if (!module_timing_on(bag, &image_bag)) return;
  // Slot 0 is cleared for each module, so the line written at the stop covers a single run.
  timing_reset_slot(0);
  timing_start_slot(0);
}

void module_timing_stop(int32_t bag, const char* module_id, int32_t first_module) {
  int32_t image_bag = 0;
  if (!module_timing_on(bag, &image_bag)) return;
  timing_stop_slot(0);
  char path[kPathBufferSize];
  // The default goes in first and is replaced when the bag chain holds a path. strncpy leaves no
  // terminator when the source fills the space, hence the explicit one.
  std::strncpy(path, kDefaultTimingPath, sizeof path - 1);
  path[sizeof path - 1] = '\0';
  get_attribute_string(image_bag, kTimingPathKey, kAttributeValue, path, kPathBufferSize);
  std::FILE* file = open_windows_file(path, "a");
  // The slot has already been stopped here, but without a file the line is not printed to stdout
  // either.
  if (file == nullptr) return;
  if (first_module == 1) std::fputs("\n\n############ Image Start ##############\n\n", file);
  std::fputs(format_c("%20s ", module_id != nullptr ? module_id : "").c_str(), file);
  // With null names the line shows the slot number. It goes to stdout as well, while the banner
  // and the module id reach just the file.
  report_timing_slot(nullptr, 0, file);
  std::fclose(file);
}
