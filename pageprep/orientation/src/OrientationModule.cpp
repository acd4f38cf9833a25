// The orientation stage's frame; see OrientationModule.h.
#include "pageprep/OrientationModule.h"

#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SideOrientation.h"
#include "pageprep/Timing.h"

namespace {

// Has the page's one or two sides judged for their turn and stores the turn and confidence under
// front or back keys. Rql_ProcessProc is the entry: it checks the switch, looks up both image bags
// and the front flag, and hands them to classify. Classify reads each side's done flag and image,
// then judges the pair together or a single side. The done flags live in the image bags and are
// set only after the results are stored, so a failed save leaves a side open for another run.
constexpr const char* kDoneKey = "CAOrient.Processing_Done.Bool";
constexpr const char* kOrientationImageKey = "CAOrient.Image.Image";

// The side's done flag and its 1-bit image (left empty when there is none).
int32_t read_side(int32_t image_bag, int32_t* done, image_record* image) {
  *done = 0;
  init_image_record(image);
  int32_t r = get_attribute_int(image_bag, kDoneKey, kAttributeValue, done);
  if (r < 0) return r;
  r = get_image_attribute(image_bag, kOrientationImageKey, image);
  // A failed image lookup is no error here. The side falls back to kImageKey, and if that gives
  // nothing either, the record is reset so that its null rows tell classify there is no image.
  // Only a failed read of the done flag is passed on.
  if (r < 0 || image->rows == nullptr) {
    init_image_record(image);
    r = get_image_attribute(image_bag, kImageKey, image);
    if (r < 0 || image->rows == nullptr) init_image_record(image);
  }
  return 0;
}

int32_t mark_done(int32_t image_bag) { return put_attribute_int(image_bag, kDoneKey, kAttributeValue, 1); }

int32_t classify(int32_t bag, int32_t current_bag, int32_t other_bag, int32_t front) {
  image_record current, other;
  int32_t current_done = 0, other_done = 0;
  int32_t r = read_side(current_bag, &current_done, &current);
  if (r < 0) return r;
  // The same bag for both sides means there is only one side. The second record is then emptied,
  // so the page is not judged twice.
  const bool two = other_bag != current_bag;
  if (two) {
    r = read_side(other_bag, &other_done, &other);
    if (r < 0) return r;
  } else {
    init_image_record(&other);
  }
  const bool has_current = current.rows != nullptr, has_other = two && other.rows != nullptr;
  orientation_settings current_settings{}, other_settings{};
  orientation_result current_result{}, other_result{};
  // One open side is enough to judge both again, because detection may lend one side's turn to the
  // other. With flags 1 and 0, both results are written anew.
  if (has_current && has_other && (current_done == 0 || other_done == 0)) {
    r = CAOrient::Rql_LoadSettings(current_bag, &current_settings, "");
    if (r >= 0) r = CAOrient::Rql_LoadSettings(other_bag, &other_settings, "");
    if (r < 0) return r;
    r = detect_side_orientations(1, current_settings, current, &current_result, other_settings, other,
                                 &other_result);
    if (r < 0) return map_module_error(r);
    r = CAOrient::Rql_SaveResults(bag, current_result.orientation, current_result.confidence, front);
    if (r >= 0) r = CAOrient::Rql_SaveResults(bag, other_result.orientation, other_result.confidence, !front);
    if (r >= 0) r = mark_done(current_bag);
    if (r >= 0) r = mark_done(other_bag);
    return r < 0 ? r : 0;
  }
  // A pair gets here only when both sides are done, and then nothing is left to do. Otherwise at
  // most one side has an image, and it is judged alone if still open.
  const bool only_current = has_current && current_done == 0;
  const bool only_other = !only_current && has_other && other_done == 0;
  if (!only_current && !only_other) return 0;
  const int32_t side_bag = only_current ? current_bag : other_bag;
  const image_record& image = only_current ? current : other;
  r = CAOrient::Rql_LoadSettings(side_bag, &current_settings, "");
  if (r < 0) return r;
  // With both_sides at 0 the second settings, image and result are not touched, so the null result
  // pointer is never followed.
  r = detect_side_orientations(0, current_settings, image, &current_result, current_settings, image, nullptr);
  if (r < 0) return map_module_error(r);
  r = CAOrient::Rql_SaveResults(bag, current_result.orientation, current_result.confidence,
                                only_current ? front : !front);
  if (r >= 0) r = mark_done(side_bag);
  return r < 0 ? r : 0;
}

}  // namespace

namespace CAOrient {

int32_t Rql_SaveResults(int32_t bag, int32_t orientation, int32_t confidence, int32_t is_front) {
  int32_t r = put_attribute_int(bag, is_front ? "AutoOrientation.Confidence.Front" : "AutoOrientation.Confidence.Back",
                                kAttributeValue, confidence);
  if (r < 0) return r;
  r = put_attribute_int(bag, is_front ? "DetectOrientation.Found.Front" : "DetectOrientation.Found.back",
                        kAttributeValue, orientation);
  return r < 0 ? r : 0;
}

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t enabled = 0;
  int32_t result = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (result >= 0 && enabled) {
    int32_t current_bag = kFrontImageBag, other_bag = kBackImageBag, front = 1;
    result = get_current_image_bag(bag, 1, &current_bag);
    if (result >= 0) result = get_current_image_bag(bag, 0, &other_bag);
    if (result >= 0) result = get_front_current_flag(bag, &front);
    if (result >= 0) result = classify(bag, current_bag, other_bag, front);
  }
  // Positive results count as success, so the caller sees 0 or a negative code. Errors also run
  // through here, which keeps the timing start and stop paired.
  if (result > 0) result = 0;
  module_timing_stop(bag, "CAOrient.rql", 0);
  return result;
}

}  // namespace CAOrient
