// Reading the health results back from a side bag; see HealthResults.h.
#include "pageprep/HealthResults.h"

#include "pageprep/AttributeStore.h"

namespace {

// What the record holds when nothing was measured.
constexpr double kUnmeasuredSpread = 99.0;

}  // namespace

namespace CHealth {

// The fields are read in stages, and each failed stage returns 0 with the later fields still at
// the defaults set first. The caller therefore has to judge the outcome from the fields, in the
// same order: target_found, analysis_status, then data_valid_status.
int32_t Rql_LoadResults(int32_t side_bag, health_results* results) {
  *results = health_results{};
  // Set before the first early return, so a side without measurements reports 99.0 for the three
  // spreads and not a small, good-looking value.
  results->max_line_distance = kUnmeasuredSpread;
  results->angle_spread = kUnmeasuredSpread;
  results->stretch_spread = kUnmeasuredSpread;
  results->vertical_stretch = 0.0;
  int32_t done = 0;
  get_attribute_int(side_bag, "CHealth.Analysis_Done.Bool", kAttributeValue, &done);
  // Only exactly 1 counts as done; done starts at 0 so that it has a defined value before the
  // lookup.
  if (done != 1) return 0;
  get_attribute_int(side_bag, "CHealth.FoundHealthTarget.Bool", kAttributeValue, &results->target_found);
  if (results->target_found != 1) return 0;
  get_attribute_int(side_bag, "CHealth.AnalysisStatus.Int", kAttributeValue, &results->analysis_status);
  // A nonzero status is itself a result: it stays in the record for the caller to explain, while
  // the scores keep their defaults.
  if (results->analysis_status != 0) return 0;
  get_attribute_int(side_bag, "CHealth.DataValidStatus.Int", kAttributeValue, &results->data_valid_status);
  if (results->data_valid_status != 0) return 0;
  get_attribute_int(side_bag, "CHealth.Uniformity.Int", kAttributeValue, &results->uniformity);
  get_attribute_int(side_bag, "CHealth.Clarity.Int", kAttributeValue, &results->clarity);
  get_attribute_int(side_bag, "CHealth.Rollers.Int", kAttributeValue, &results->rollers);
  get_attribute_double(side_bag, "CHealth.RollersMaxLineDist.Double", kAttributeValue,
                       &results->max_line_distance);
  get_attribute_double(side_bag, "CHealth.RollersAngleSpread.Double", kAttributeValue, &results->angle_spread);
  get_attribute_double(side_bag, "CHealth.RollersStretchSpread.Double", kAttributeValue,
                       &results->stretch_spread);
  get_attribute_double(side_bag, "CHealth.RollersVertStretch.Double", kAttributeValue,
                       &results->vertical_stretch);
  return 0;
}

}  // namespace CHealth
