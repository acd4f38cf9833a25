// The bitonal conversion module: the pipeline stage that turns the current
// side's grey or colour page into a 1-bit page. With bitonal output asked
// for ("output_image_color_format" 3) the 1-bit page replaces the side's
// "Image"; otherwise it is kept as "CAOrient.Image.Image", on which the
// orientation stage counts text. A 1-bit "Image" is left as it is.
//
// The conversion works inside the processed page of the page detection
// (the page as it lies after the deskew) and, when asked, avoids the
// scanner background that the background detection marked.
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/BitonalSettings.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/Pipeline.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

constexpr int32_t kBitonalOutput = 3;
constexpr int32_t kThresholdSourceAlgorithm = 2;

// Stores an image the caller owns; the store keeps its own copy, the
// caller's blocks are freed either way.
int32_t store_image(int32_t bag, const char* key, image_record* owned) {
  const int32_t r = put_image_attribute(bag, key, owned);
  if (r >= 0) init_image_record(owned);  // now points at the store's copy
  else free_image_record(owned);
  return r;
}

int32_t convert_side(int32_t bag) {
  int32_t enabled = 0;
  int32_t r = CBinarize::GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0 || enabled == 0) return r;
  int32_t image_bag = kFrontImageBag;
  int32_t side_bag = kFrontSideBag;
  if ((r = get_current_image_bag(bag, 1, &image_bag)) < 0) return r;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;

  image_record input;
  init_image_record(&input);
  if ((r = get_image_attribute(image_bag, kImageKey, &input)) < 0) return r;
  if (input.rows == nullptr || input.bits_per_pixel == 1) return 0;
  if (!is_valid_image(input)) return map_module_error(kPpWrongFormat);

  bitonal_settings settings{};
  if ((r = CBinarize::Rql_LoadSettings(bag, &settings, -1, -1, -1, -1, -1, -1)) < 0) return r;
  orientation_settings orientation{};
  if ((r = CAOrient::Rql_LoadSettings(image_bag, &orientation, settings.model_folder)) < 0) return r;

  page_detect_results detection{};
  if ((r = load_page_detect_results(side_bag, 0, &detection, input)) < 0) return r;

  image_record scanner_background;
  init_image_record(&scanner_background);
  if ((r = get_image_attribute(image_bag, "CSBkgDet.Scanner_Bkg_Fill_Mask.Image", &scanner_background)) < 0)
    return r;

  picture_regions pictures{};
  init_image_record(&pictures.mask);
  image_record smoothed;
  init_image_record(&smoothed);
  image_record output;
  init_image_record(&output);
  int32_t thresholds[2] = {};
  const int32_t converted = run_bitonal_conversion(settings, orientation, detection.processed_page, input, &pictures,
                                                   &smoothed, &scanner_background, thresholds, &output);
  free_image_record(&pictures.mask);
  if (smoothed.rows != input.rows) free_image_record(&smoothed);
  if (converted < 0) {
    free_image_record(&output);
    return map_module_error(converted);
  }

  int32_t format = kBitonalOutput;
  if ((r = get_attribute_int(image_bag, "output_image_color_format", kAttributeValue, &format)) < 0) {
    free_image_record(&output);
    return r;
  }
  if (format != kBitonalOutput) {
    r = store_image(image_bag, "CAOrient.Image.Image", &output);
    return r < 0 ? r : 0;
  }

  // The grey or colour input is kept for the barcode reader when asked;
  // replacing "Image" frees the stored input, so the copy comes first.
  int32_t barcode_algorithm = 0;
  image_record threshold_source;
  init_image_record(&threshold_source);
  r = get_attribute_int(kJobBag, "Barcode.sw.algorithm", kAttributeValue, &barcode_algorithm);
  if (r >= 0 && barcode_algorithm == kThresholdSourceAlgorithm) r = clone_image(input, &threshold_source);
  if (r >= 0) r = store_image(image_bag, kImageKey, &output);
  if (r >= 0) r = put_attribute_int(image_bag, kInvertedBitonalKey, kAttributeValue, 1);
  if (r >= 0) r = put_attribute_int(image_bag, "global_threshold", kAttributeValue, 255 - thresholds[1]);
  if (r >= 0 && threshold_source.rows != nullptr)
    r = store_image(image_bag, "Image.Threshold.Source", &threshold_source);
  free_image_record(&threshold_source);
  free_image_record(&output);
  return r < 0 ? r : 0;
}

}  // namespace

namespace CBinarize {

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  try {
    r = convert_side(bag);
  } catch (...) {
    // Only a lack of memory can throw here (working lists and key texts).
    r = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, "CBinarize.rql", 0);
  return r;
}

}  // namespace CBinarize
