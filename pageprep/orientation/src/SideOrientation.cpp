// Side orientation decision; see SideOrientation.h.
#include "pageprep/SideOrientation.h"

#include <cstring>

#include "pageprep/BitonalUtils.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/RunLists.h"

namespace {

// Finds the quarter turn of a 1-bit page side by letting script models vote on its components.
// detect_orientation prepares models, buffers and run lists, then votes on one polarity and, when
// that is weak or both are wanted, on the other. A clear vote gives a turn from 0 to 3; an unclear
// one gives the turn plus 4, and this mark is carried along until the result is stored.
// detect_side_orientations runs this for one or two sides and can lend a confident side's turn to
// the other.
constexpr double kNoRatio = 9999999.0;

// A tie goes to the lowest index: {5, 9, 9, 0} gives 1, and all zeros give 0.
int32_t first_maximum(const int32_t votes[4]) {
  int32_t b = 0;
  for (int32_t k = 1; k < 4; ++k)
    if (votes[k] > votes[b]) b = k;
  return b;
}

// Needs a slot of at least 1, since bit 0 belongs to slot 1.
bool slot_enabled(const orientation_settings& settings, int32_t slot) {
  return (settings.enabled_models >> (slot - 1) & 1u) != 0;
}

}  // namespace

// Votes against the turn per vote for it, so smaller is better: {40, 5, 3, 2} with turn 0 gives 10
// / 40 = 0.25. The mask lets an undecided turn be passed too. The turn's own votes must not be
// zero.
double other_votes_ratio(const int32_t votes[4], int32_t orientation) {
  const int64_t own = votes[orientation & 3];
  const int64_t sum = int64_t{votes[0]} + votes[1] + votes[2] + votes[3];
  return static_cast<double>(sum - own) / static_cast<double>(own);
}

int32_t decide_orientation_votes(const int32_t votes[4], int32_t* orientation, const orientation_settings& s,
                                 int32_t slot) {
  const int32_t b = first_maximum(votes);
  *orientation = b + 4;
  const int64_t best = votes[b];
  // The separate test for zero protects the divisions below when the acceptance count is set to 0
  // or less.
  if (best < s.Min_Acceptance_Count || best == 0) return 0;
  const int64_t cross = s.Max_Cross_Perc[slot], opposite = s.Max_Opp_Perc[slot];
  // A cross share equal to its limit rejects, while an opposite share equal to its limit still
  // passes. With limits 95 and 85, the votes {20, 10, 17, 5} give cross shares of 50 and 25 and an
  // opposite share of 85, so turn 0 is decided.
  if (int64_t{votes[(b + 1) & 3]} * 100 / best >= cross || int64_t{votes[(b + 3) & 3]} * 100 / best >= cross ||
      int64_t{votes[(b + 2) & 3]} * 100 / best > opposite)
    return 0;
  *orientation = b;
  return 1;
}

// Returns whether the chosen model was decided. Without an enabled model, slot and turn both stay
// 0.
int32_t choose_orientation_model(const orientation_votes& table, int32_t* orientation, int32_t* slot,
                                 const orientation_settings& s) {
  double best_ratio = kNoRatio;
  int32_t best_decided = 0;
  int32_t best_count = -1;
  *slot = 0;
  *orientation = 0;
  for (int32_t m = 1; m < kVoteRows; ++m) {
    if (!slot_enabled(s, m)) continue;
    int32_t o = 0;
    const int32_t decided = decide_orientation_votes(table.votes[m], &o, s, m);
    const int32_t c = table.votes[m][o & 3];
    // A model without votes has no ratio, whatever the acceptance count.
    if (c >= s.Min_Acceptance_Count && c > 0) {
      const double r = other_votes_ratio(table.votes[m], o);
      // A later model must have a strictly smaller ratio and must not be less decided than the one
      // held, so equal ratios keep the lower slot.
      if (r < best_ratio && decided >= best_decided) {
        best_ratio = r;
        *orientation = o;
        *slot = m;
        best_decided = decided;
      }
    } else if (best_ratio == kNoRatio && c > best_count) {
      best_count = c;
      *orientation = o;
      if (c > 0) *slot = m;
    }
  }
  return best_decided;
}

// The share of the turn's votes in per cent, rounded down: {30, 5, 3, 2} with turn 0 gives 75. An
// undecided turn of 4 or more gives 0, as does an empty vote.
int32_t orientation_confidence(const int32_t votes[4], int32_t orientation) {
  const int64_t sum = int64_t{votes[0]} + votes[1] + votes[2] + votes[3];
  if (orientation < 0 || orientation >= 4 || sum <= 0) return 0;
  return static_cast<int32_t>(int64_t{votes[orientation]} * 100 / sum);
}

int32_t vote_orientation_pass(image_record image, const orientation_settings& settings, image_record* scratch,
                              int32_t* orientation, orientation_votes* table, int32_t* slot, const run_lists& runs,
                              const orientation_buffers& buffers, int32_t inverted) {
  *orientation = 0;
  *slot = 0;
  std::memset(table, 0, sizeof *table);
  // The other polarity is judged by labelling the white runs, so the image itself need not be
  // inverted.
  const run_list_half& part = inverted ? runs.white : runs.black;
  component_list_half components{};
  int32_t r = label_components(image, INT32_MAX, 1, part.count, part.runs, part.row_index, 1, &components);
  if (r >= 0) {
    const int32_t n = components.count;
    const int32_t step = component_visiting_step(n);
    bool full = false;
    for (int64_t t = 0; t < n && !full; ++t) {
      // Visits components spread over the page rather than in list order, so an early stop still
      // sees a mixed sample. With n = 10 and a step of 3 the order is 0, 3, 6, 9, 2, 5, 8, 1, 4,
      // 7; a step sharing a factor with n would miss some.
      const component_record& c = components.records[(t * step) % n];
      int32_t complex = 0;
      r = component_passes_filters(settings, image, c, buffers, &complex);
      if (r < 0) break;
      if (r == 0) continue;
      r = vote_component_orientation(settings, scratch, c, complex, table, buffers);
      if (r < 0) break;
      // One model reaching Speed_Accuracy counts ends the visit for all of them.
      for (int32_t s = 1; s < kVoteRows; ++s) full = full || table->counts[s] >= settings.Speed_Accuracy;
    }
    if (r >= 0) {
      r = 0;
      choose_orientation_model(*table, orientation, slot, settings);
    }
  }
  component_list list{};
  // The half is wrapped in a full list because the release takes one. This also runs after an
  // error, so the labels are freed on each way out.
  list.black = components;
  free_component_list(&list);
  return r;
}

int32_t detect_orientation(image_record image, const orientation_settings& settings, orientation_result* result,
                           int32_t final_votes[4], side_work_record* work) {
  side_work_record own{};
  side_work_record& w = work != nullptr ? *work : own;
  result->orientation = 0;
  result->confidence = 0;
  if (final_votes != nullptr) std::memset(final_votes, 0, 4 * sizeof(int32_t));
  // The result is zeroed before these checks, so a refused image leaves turn 0 with confidence 0.
  if (settings.Speed_Accuracy < 1) return kOrientBadSpeed;
  if (image.rows == nullptr || image.bits_per_pixel != 1) return -9;
  if (int64_t{image.bytes_per_row} * 8 < image.width) return kOrientShortRows;
  image_record scratch;
  init_image_record(&scratch);
  int32_t r = create_image_like(image, &scratch, 1, 0xFF);
  if (r < 0) return r;
  r = load_orientation_models(settings);
  orientation_buffers buffers;
  if (r >= 0) r = allocate_orientation_buffers(image, &buffers);
  if (r < 0) {
    free_image_record(&scratch);
    return r;
  }
  run_lists runs;
  init_run_lists(&runs);
  r = build_run_lists(image, &runs);

  orientation_votes tables[2];
  int32_t votes[4] = {};
  int32_t value = 0;
  if (r >= 0) {
    // Dark page: more than half of the inner area is ink.
    bool inverted = false;
    if ((settings.Try_Other_Polarity == 1 || settings.Always_Try_Both_Polarities == 0) &&
        settings.Invert_Image == 0 && image.height > 33 && image.bytes_per_row > 5) {
      // Skips 16 rows and 2 bytes at each edge. The size tests above keep the area from being
      // empty. With a height of 132 and 24 bytes per row it has 100 * 20 * 8 = 16000 pixels, and
      // more than 8000 black ones start the vote on the white runs.
      const int64_t black = count_black_pixels_in_rect(image, 16, 2, image.height - 17, image.bytes_per_row - 3);
      inverted = black > (int64_t{image.height - 32} * (image.bytes_per_row - 4) * 8) / 2;
    }
    int32_t o1 = 0, s1 = 0;
    r = vote_orientation_pass(image, settings, &scratch, &o1, &tables[0], &s1, runs, buffers, inverted ? 1 : 0);
    if (r >= 0) {
      std::memcpy(votes, tables[0].votes[s1], sizeof votes);
      value = o1;
      int32_t slot = s1;
      w.pass_orientation[0] = o1;
      w.pass_slot[0] = s1;
      std::memcpy(w.pass_votes[0], tables[0].votes[s1], sizeof votes);
      // The second polarity is tried when the first is undecided, its winning turn has fewer than
      // Min_Comp_Count votes, or both are always wanted.
      const bool second = (settings.Try_Other_Polarity == 1 || settings.Always_Try_Both_Polarities == 1) &&
                          (o1 >= 4 || tables[0].votes[s1][o1 & 3] < settings.Min_Comp_Count ||
                           settings.Always_Try_Both_Polarities == 1);
      if (second) {
        int32_t o2 = 0, s2 = 0;
        r = vote_orientation_pass(image, settings, &scratch, &o2, &tables[1], &s2, runs, buffers, inverted ? 0 : 1);
        if (r >= 0) {
          w.pass_orientation[1] = o2;
          w.pass_slot[1] = s2;
          std::memcpy(w.pass_votes[1], tables[1].votes[s2], sizeof votes);
          const bool d1 = o1 < 4, d2 = o2 < 4;
          // If both passes are decided or both are not, their votes are added and the model is
          // chosen anew. Otherwise the decided pass wins alone; when that is the first, votes and
          // slot already hold it.
          if (d1 == d2) {
            orientation_votes sum{};
            for (int32_t m = 0; m < kVoteRows; ++m) {
              for (int32_t k = 0; k < 4; ++k) sum.votes[m][k] = tables[0].votes[m][k] + tables[1].votes[m][k];
              sum.counts[m] = tables[0].counts[m] + tables[1].counts[m];
            }
            int32_t ignored = 0;
            choose_orientation_model(sum, &ignored, &slot, settings);
            for (int32_t k = 0; k < 4; ++k) votes[k] = tables[0].votes[slot][k] + tables[1].votes[slot][k];
          } else if (d2) {
            std::memcpy(votes, tables[1].votes[s2], sizeof votes);
            slot = s2;
          }
          decide_orientation_votes(votes, &value, settings, slot);
        }
      }
      w.slot = slot;
    }
  }
  if (r >= 0) {
    // Masking before the confidence is computed gives a forced turn its real share: 6 becomes 2
    // and is rated by votes[2]. Unmasked, 6 would have confidence 0, though the stored turn is 2
    // either way.
    if (settings.Force_Orientation_Decision == 1) value &= 3;
    result->confidence = orientation_confidence(votes, value);
    result->orientation = value & 3;
    w.final_orientation = value;
    std::memcpy(w.final_votes, votes, sizeof votes);
    w.vote_sum = votes[0] + votes[1] + votes[2] + votes[3];
    if (final_votes != nullptr) std::memcpy(final_votes, votes, sizeof votes);
    r = 0;
  }
  free_run_lists(&runs);
  free_orientation_buffers(&buffers);
  free_image_record(&scratch);
  return r;
}

int32_t detect_side_orientations(int32_t both_sides, orientation_settings first_settings, image_record first_image,
                                 orientation_result* first_result, orientation_settings second_settings,
                                 image_record second_image, orientation_result* second_result) {
  // Both sides write to this one record, so the second overwrites the first. It is dropped on
  // return.
  side_work_record work{};
  int32_t r = detect_orientation(first_image, first_settings, first_result, nullptr, &work);
  if (r < 0 || !both_sides) return r;
  r = detect_orientation(second_image, second_settings, second_result, nullptr, &work);
  if (r < 0) return r;
  // Only the first side's setting is consulted, for lending in both directions. Turns 1 and 3 swap
  // between the sides while 0 and 2 stay: a second side with turn 1 at 70 gives an unsure first
  // side turn 3 at 70. If both confidences are 0 or both are above 0, nothing changes.
  if (first_settings.If_Not_Confident_Use_Other_Side == 1) {
    auto mirrored = [](int32_t o) { return o == 1 ? 3 : o == 3 ? 1 : o; };
    if (first_result->confidence == 0 && second_result->confidence > 0) {
      first_result->orientation = mirrored(second_result->orientation);
      first_result->confidence = second_result->confidence;
    } else if (first_result->confidence > 0 && second_result->confidence == 0) {
      second_result->orientation = mirrored(first_result->orientation);
      second_result->confidence = first_result->confidence;
    }
  }
  return 0;
}
