// The scanner health-target results as the health analysis leaves them in a
// side bag, read back into one record for the summary text that the entry
// point appends to the caller's message buffer. The health module
// (pageprep/cleanup/health) writes them and owns the reader.
#pragma once

#include <cstdint>

struct health_results {
  double max_line_distance;   // greatest line distance
  double angle_spread;
  double stretch_spread;
  double vertical_stretch;
  int32_t rollers;            // roller count
  int32_t uniformity;
  int32_t clarity;
  int32_t target_found;       // 1 = found
  int32_t analysis_status;    // bit 0 barcodes missing, 1 image too small, 2 resolution too low
  int32_t data_valid_status;  // 0x81 no good roller data, 0x82 no lines, 0x8100 bitonal image
};

namespace CHealth {
// Resets the record, then reads the results of a side bag as far as the
// analysis got. 0 also when no analysis was done, or a negative store result.
int32_t Rql_LoadResults(int32_t side_bag, health_results* results);
}  // namespace CHealth
