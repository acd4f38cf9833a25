// Switchable timing of the page modules, on a fixed table of 3001 numbered
// slots that keep running statistics (total, longest, shortest, count) of
// the intervals measured on the high-resolution performance counter.
//
// The module frame uses slot 0: every module entry resets and starts it,
// and at its end stops it and appends one line to the timing report, when
// "Qordel.Rql_Timing.Bool" is 1 for the current image. The report file is
// "Qordel.Rql_Timing_Pathfilenmae.String" (default
// "C:\Halvorn\Timing_Results\Timing_Results.txt", through the platform's
// path mapping); it is opened and closed for every line, so it grows across
// sheets and runs. Report lines also go to standard output.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t kTimingSlotCount = 3001;
// Each report name of the optional name table holds this many characters.
inline constexpr int32_t kTimingNameLength = 32;
// report_timing_slot with this number writes the summary of slots 0, 100, ...
inline constexpr int32_t kTimingSummary = -1;

inline constexpr const char* kTimingSwitchKey = "Qordel.Rql_Timing.Bool";
inline constexpr const char* kTimingPathKey = "Qordel.Rql_Timing_Pathfilenmae.String";
inline constexpr const char* kDefaultTimingPath = "C:\\Halvorn\\Timing_Results\\Timing_Results.txt";

void timing_reset_slot(int32_t n);
void timing_start_slot(int32_t n);
void timing_stop_slot(int32_t n);
void timing_reset_all();
// One report line for slot n (nothing when it never started), or the
// summary for kTimingSummary; to `file` when given and to standard output.
void report_timing_slot(const char (*names)[kTimingNameLength], int32_t n, std::FILE* file);

void module_timing_start(int32_t bag);
void module_timing_stop(int32_t bag, const char* module_id, int32_t first_module);

// The counter that timing reads; the performance counter unless replaced
// (tests replace it to measure known intervals). Null restores the default.
using timing_counter_fn = void (*)(int64_t* counter, int64_t* frequency);
void set_timing_counter(timing_counter_fn counter);
