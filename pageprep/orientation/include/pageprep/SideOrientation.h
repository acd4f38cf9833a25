// The orientation decision of one page side and of both sides of a sheet.
//
// A pass labels the components of one polarity (black ink, or white ink on
// a dark page), lets the accepted ones vote (TextComponents.h) until some
// model has Speed_Accuracy votes, and picks the script model whose votes are
// most decisive: the smallest share of votes outside its best orientation
// among the models with at least Min_Acceptance_Count votes, a decided model
// before an undecided one. A side runs a second pass with the other
// polarity when the first is weak, combines the two, optionally forces a
// decision, and reports the orientation with the share of the votes behind
// it as confidence. Of a duplex sheet, a side that stays unsure takes the
// other side's answer, mirrored (1 <-> 3) because the back is seen through
// the sheet.
//
// Orientation values 0-3 are decided quarter turns, 4-7 the best undecided
// candidate plus 4; the reported orientation is the count of quarter turns
// that the rotation module applies to make the side upright.
#pragma once

#include <cstdint>

#include "pageprep/OrientationSettings.h"
#include "pageprep/TextComponents.h"
#include "pageprep/image_record.h"

struct orientation_result {
  int32_t orientation;  // 0-3
  int32_t confidence;   // 0-100
};

// What the two sides of one call share.
struct side_work_record {
  int32_t final_orientation;
  int32_t pass_orientation[2];
  int32_t pass_votes[2][4];
  int32_t vote_sum;
  int32_t final_votes[4];
  int32_t slot;
  int32_t pass_slot[2];
};

// (sum of the four - votes[o mod 4]) / votes[o mod 4].
double other_votes_ratio(const int32_t votes[4], int32_t orientation);

// 1 and *orientation = best when the votes decide, else 0 and best + 4.
int32_t decide_orientation_votes(const int32_t votes[4], int32_t* orientation, const orientation_settings& settings,
                                 int32_t slot);

// The most decisive model of the table: returns 1 when it decided.
int32_t choose_orientation_model(const orientation_votes& table, int32_t* orientation, int32_t* slot,
                                 const orientation_settings& settings);

// Confidence of an orientation value from the final votes: votes[o] x 100 /
// sum for a decided value and a positive sum, else 0.
int32_t orientation_confidence(const int32_t votes[4], int32_t orientation);

// One pass over the components of one polarity.
int32_t vote_orientation_pass(image_record image, const orientation_settings& settings, image_record* scratch,
                              int32_t* orientation, orientation_votes* table, int32_t* slot, const run_lists& runs,
                              const orientation_buffers& buffers, int32_t inverted);

int32_t detect_orientation(image_record image, const orientation_settings& settings, orientation_result* result,
                           int32_t final_votes[4], side_work_record* work);

int32_t detect_side_orientations(int32_t both_sides, orientation_settings first_settings, image_record first_image,
                                 orientation_result* first_result, orientation_settings second_settings,
                                 image_record second_image, orientation_result* second_result);
