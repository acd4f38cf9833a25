// The deskew module CSkwCorr and its rotation method; see Deskew.h.
#include <cmath>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/Deskew.h"
#include "pageprep/Downscale.h"
#include "pageprep/DpiSquare.h"
#include "pageprep/GeometryModules.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/Pipeline.h"
#include "pageprep/QuadOnImage.h"
#include "pageprep/ScanBacking.h"
#include "pageprep/SheetEdges.h"
#include "pageprep/RotateByAngle.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "internal/PlaneExtract.h"

namespace {

// Deskews the page image of the current side. Rql_ProcessProc hands deskew_side to the module
// runner; it loads the image, the detection results and the settings, calls deskew_page, may trim
// the result to the sheet, and stores it. deskew_page splits by bit depth, then by deskew type
// into rotation, shear or cut, and both depths rotate through rotate_page_planes. Image records
// are freed by hand, and a negative return code means failure throughout the module level.
constexpr int32_t kBitonalOutput = 3;
constexpr int32_t kToneTableSize = 256;
constexpr uint8_t kBitonalFill = 255;  // white, as the bitonal shear starts
// Gray values 0 to 127 become a clear bit and 128 to 255 a set one, so the white fill of 255 ends
// up as set bits.
constexpr uint8_t kGrayThreshold = 128;

// The deskew's settings. The three angle thresholds, in hundredths of a
// degree, are only compared with the angle, so any value means something.
using pageprep::SettingInfo;
using pageprep::SettingType;
// One below the negated maximum, as a two's complement integer reaches one further down than up.
constexpr double kAnyLow = -pageprep::kAnyInt - 1, kAnyHigh = pageprep::kAnyInt;
constexpr SettingInfo kEnable{"CSkwCor.Enable", SettingType::kBool, 1, kAnyLow, kAnyHigh, "1: deskew the page"};
constexpr SettingInfo kResampleMethod{"SkewCorrection.Resample_Method", SettingType::kInt, 2, kAnyLow, kAnyHigh,
                                      "3 bicubic, other values bilinear, where the angle thresholds leave the choice"};
// The three thresholds default to 1, 40 and 1500, which are 0.01, 0.4 and 15 degrees.
// Rql_LoadSettings tests them in that order, so they are meant to rise.
constexpr SettingInfo kPassthrough{kPassthroughAngleKey, SettingType::kInt, 1, kAnyLow, kAnyHigh,
                                   "angle below which the page is only cut, 1/100 degree"};
constexpr SettingInfo kNearest{"Deskew.ResampleMethod.AngleThreshold.NearestNeighbor", SettingType::kInt, 40, kAnyLow,
                               kAnyHigh, "angle below which the nearest pixel is taken, 1/100 degree"};
constexpr SettingInfo kBilinear{"Deskew.ResampleMethod.AngleThreshold.Bilinear", SettingType::kInt, 1500, kAnyLow,
                                kAnyHigh, "angle below which bilinear sampling is used, 1/100 degree"};
constexpr SettingInfo kToneTable{kToneTableKey, SettingType::kBlock, 0, 1, 0,
                                 "256-byte tone table applied while rotating; another size is not used"};
constexpr SettingInfo kFastRotation{"CSkwCor.Do_Fast_Rotation.Bool", SettingType::kBool, 1, kAnyLow, kAnyHigh,
                                    "1: rotate the two outer colour bytes at half resolution"};

// An 8-bit plane of the source's size and resolutions.
int32_t alloc_plane(const image_record& like, int32_t width, int32_t height, image_record* plane) {
  *plane = image_record{};
  // Only the resolutions and the reserved field come from like; the size is passed separately
  // because a rotated plane differs in size from its source.
  return alloc_image(plane, 8, 1, width, height, like.x_dpi, like.y_dpi, like.reserved, 0);
}

// Byte k of every pixel of a colour image into a plane of its size.
int32_t extract_plane(const image_record& image, int32_t k, image_record* plane) {
  const int32_t r = alloc_plane(image, image.width, image.height, plane);
  if (r != 0) return r;
  const int32_t step = image.samples_per_pixel;
  const bool vector = pageprep::detail::plane_extract_vector_available();
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* in = image.rows[y];
    uint8_t* out = plane->rows[y];
    // The vector routine returns how many pixels it has written, and the scalar one finishes the
    // row from there. With 3 bytes a pixel and 16 pixels done, the scalar part starts 48 bytes
    // into the input and 16 into the output. Without vector support done is 0 and the scalar
    // routine does the whole row.
    const int32_t done = vector ? pageprep::detail::extract_channel_row_ssse3(in, step, k, out, image.width) : 0;
    pageprep::detail::extract_channel_row(in + static_cast<size_t>(done) * step, step, k, out + done,
                                          image.width - done);
  }
  return 0;
}

// The values shared by the planes of one rotation. rotate_plane takes its origin as separate
// arguments, since the fast mode needs it halved for two of the planes. tone_table is borrowed
// from the settings, which must outlive the rotation, and is null when no whole table was loaded.
struct RotationArguments {
  float angle;
  float origin_x;
  float origin_y;
  int32_t interpolation;
  const uint8_t* tone_table;
};

int32_t rotate_plane(const RotationArguments& args, const image_record& plane, float origin_x, float origin_y,
                     int32_t width, int32_t height, uint8_t fill, image_record* out) {
  int32_t r = alloc_plane(plane, width, height, out);
  if (r != 0) return r;
  int32_t status = 0;
  r = rotate_image_by_angle(plane, out, args.angle, 1.0f, 1.0f, origin_x, origin_y, 0.0f, 0.0f, fill,
                            args.tone_table, args.interpolation, &status);
  if (r != 0) free_image_record(out);
  return r;
}

// The fast colour mode: bytes 0 and 2 rotated at half resolution, byte 1 at
// full size; one source plane exists at a time.
int32_t rotate_colour_fast(const RotationArguments& args, const image_record& image, image_record* result,
                           const page_skew_result& skew, const uint8_t* fill) {
  // Rounded up so that an odd last column or row still has a half-resolution sample: a width of
  // 1001 gives 501, where plain halving would give 500 and cover only 1000 columns.
  const int32_t half_width = (skew.rot_width + 1) / 2, half_height = (skew.rot_height + 1) / 2;
  // The origin is a position in the source plane, so it shrinks with it: x = 101 becomes 50.5, and
  // the fraction is kept so the outer bytes stay aligned with byte 1.
  const float half_x = static_cast<float>(static_cast<double>(args.origin_x) * 0.5);
  const float half_y = static_cast<float>(static_cast<double>(args.origin_y) * 0.5);
  image_record rotated[3]{};
  for (image_record& r : rotated) init_image_record(&r);
  auto release_all = [&]() {
    for (image_record& r : rotated) free_image_record(&r);
  };
  for (int32_t k : {0, 2}) {
    image_record plane{}, half{};
    init_image_record(&half);
    int32_t r = extract_plane(image, k, &plane);
    if (r == 0) r = downscale_image_by_2(plane, &half, 1);
    // Reached after a failed extraction or downscale too, so the full-size plane is released on
    // either path, and before the rotated plane is allocated.
    free_image_record(&plane);
    if (r == 0) r = rotate_plane(args, half, half_x, half_y, half_width, half_height, fill[k], &rotated[k]);
    free_image_record(&half);
    if (r != 0) {
      release_all();
      return r;
    }
  }
  image_record plane{};
  int32_t r = extract_plane(image, 1, &plane);
  if (r == 0) r = rotate_plane(args, plane, args.origin_x, args.origin_y, skew.rot_width, skew.rot_height, fill[1], &rotated[1]);
  free_image_record(&plane);
  if (r == 0) {
    // The result is allocated only once all three planes are rotated. If interleaving then fails
    // with a negative code, deskew_page frees it.
    r = alloc_image(result, image.bits_per_pixel, image.samples_per_pixel, skew.rot_width, skew.rot_height,
                    image.x_dpi, image.y_dpi, image.reserved, 0);
  }
  // The outer planes arrive at half size and the middle one at full size, so this must stay the
  // half variant; interleave_planes belongs to the full-size path.
  if (r == 0) r = interleave_planes_half(rotated[0], rotated[1], rotated[2], result);
  release_all();
  return r;
}

// Every plane at full size, in the order bytes 1, 0, 2.
int32_t rotate_colour_full(const RotationArguments& args, const image_record& image, image_record* result,
                           const page_skew_result& skew, const uint8_t* fill) {
  image_record planes[3]{}, rotated[3]{};
  for (int32_t k = 0; k < 3; ++k) {
    init_image_record(&rotated[k]);
    init_image_record(&planes[k]);
  }
  auto release_all = [&]() {
    for (int32_t k = 0; k < 3; ++k) {
      free_image_record(&planes[k]);
      free_image_record(&rotated[k]);
    }
  };
  int32_t r = 0;
  // The split fills all three planes in one pass over the image, so all must exist first; the loop
  // stops at the first failed allocation.
  for (int32_t k = 0; k < 3 && r == 0; ++k) r = alloc_plane(image, image.width, image.height, &planes[k]);
  if (r == 0) r = split_color_planes(image, &planes[0], &planes[1], &planes[2]);
  for (int32_t k : {1, 0, 2}) {
    if (r != 0) break;
    r = rotate_plane(args, planes[k], args.origin_x, args.origin_y, skew.rot_width, skew.rot_height, fill[k],
                     &rotated[k]);
    // Releasing each source plane right after its rotation lowers the memory in use before the
    // next rotated plane is allocated.
    free_image_record(&planes[k]);
  }
  if (r == 0) {
    r = alloc_image(result, image.bits_per_pixel, image.samples_per_pixel, skew.rot_width, skew.rot_height,
                    image.x_dpi, image.y_dpi, image.reserved, 0);
  }
  if (r == 0) r = interleave_planes(rotated[0], rotated[1], rotated[2], result);
  release_all();
  return r;
}

// The bitonal page through an 8-bit copy, rotated with a white fill and
// thresholded at 128 into the caller's result.
int32_t rotate_bitonal_by_gray(const deskew_settings& settings, image_record image, image_record* result,
                               page_skew_result skew, page_quad use_page) {
  image_record gray{}, rotated{};
  init_image_record(&gray);
  init_image_record(&rotated);
  int32_t r = alloc_image(&gray, 8, 1, image.width, image.height, image.x_dpi, image.y_dpi, image.reserved, 0);
  if (r == 0) r = expand_bitonal_to_gray(image, &gray);
  const uint8_t fill[3] = {kBitonalFill, kBitonalFill, kBitonalFill};
  // The copy has one sample per pixel, so rotate_page_planes takes its single-plane path and
  // allocates rotated itself; only the first of the three fill values is used there.
  if (r == 0) r = rotate_page_planes(settings, gray, &rotated, skew, use_page, fill);
  free_image_record(&gray);
  if (r == 0 && rotated.pixels != nullptr) {
    // Rounded up to whole bytes: 13 pixels take 2 bytes.
    const int32_t row_bytes = (skew.rot_width + 7) / 8;
    for (int32_t y = 0; y < skew.rot_height && y < result->height; ++y) {
      uint8_t* out = result->rows[y];
      // The loop below only sets bits, so the row has to start out clear or old contents would
      // show through as white.
      std::memset(out, 0, static_cast<size_t>(row_bytes));
      const uint8_t* in = rotated.rows[y];
      for (int32_t x = 0; x < skew.rot_width; ++x) {
        // The leftmost pixel is the highest bit of a byte: x = 10 goes to byte 1 with mask 0x80 >>
        // 2, which is 0x20.
        if (in[x] >= kGrayThreshold) out[x >> 3] = static_cast<uint8_t>(out[x >> 3] | (0x80 >> (x & 7)));
      }
    }
  }
  free_image_record(&rotated);
  return r;
}

// A rotation by exactly 0 with no shift turns nothing: the cut copies the
// page without losing its last row and column to the fill.
int32_t effective_type(int32_t deskew_type, const page_skew_result& skew) {
  if (deskew_type == kDeskewRotation && skew.angle == 0.0 && skew.shift_x == 0.0 && skew.shift_y == 0.0) {
    return kDeskewCut;
  }
  // Only a rotation is replaced; a shear by 0 still runs as a shear.
  return deskew_type;
}

// A scan on a light backing, kept whole, is cut to its sheet where the
// sheet's edge is plain (SheetEdges.h); *result is replaced by the cut.
int32_t cut_to_plain_sheet(int32_t image_bag, const image_record& scan, const page_detect_results& results,
                           image_record* result) {
  int32_t backing = kAnyBacking;
  const int32_t r = get_attribute_int(image_bag, kScanBackingKey, kAttributeValue, &backing);
  // A failed read is passed on as an error, while another backing or a result without rows returns
  // 0 and leaves the result as it is.
  if (r < 0 || backing != kLightBacking || result->rows == nullptr) return r < 0 ? r : 0;
  image_record cut{};
  const int32_t made = apply_sheet_cut(*result, find_sheet_cut(scan, results.skew, results.use_page), &cut);
  // Any non-zero value keeps the uncut result: a negative one is reported as an error, a positive
  // one counts as success without a cut.
  if (made != 0) return made < 0 ? made : 0;
  // The old pixels must go before the assignment, which hands the cut's buffers to the caller's
  // record; freeing cut afterwards would free the result.
  free_image_record(result);
  *result = cut;
  return 0;
}

// The deskew of the current side, once the module is on.
int32_t deskew_side(int32_t bag) {
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r >= 0) r = get_current_side_bag(bag, 1, &side_bag);
  if (r < 0) return r;
  image_record image{};
  r = get_image_attribute(image_bag, kImageKey, &image);
  if (r < 0) return r;
  // A side without a stored image is not an error; there is just nothing to turn.
  if (r != kAttributeFound) return 0;
  page_detect_results results;
  r = load_page_detect_results(side_bag, 0, &results, image);
  if (r < 0) return r;
  int32_t output_format = kBitonalOutput;
  r = get_attribute_int(side_bag, kOutputFormatKey, kAttributeValue, &output_format);
  if (r < 0) return r;
  const page_skew_result& skew = results.skew;
  // All of these must hold to skip the work. A straight page of 1000 columns stored in an image
  // 1008 wide still goes on, because its filler has to go, and so does a straight page whose
  // output is not bitonal.
  if (skew.angle == 0.0 && skew.shift_x == 0.0 && skew.shift_y == 0.0 && results.width_no_filler == image.width &&
      results.height_no_filler == image.height && output_format == kBitonalOutput) {
    return 0;
  }
  deskew_settings settings;
  // The angle is passed along because it can override the stored resample method.
  r = CSkwCorr::Rql_LoadSettings(image_bag, skew.angle, &settings);
  if (r < 0) return r;
  // The filler rows and columns are ignored from here on; a stored size
  // beyond the image's own is not believed.
  if (results.width_no_filler > 0 && results.width_no_filler < image.width) image.width = results.width_no_filler;
  // Only the size in this local record shrinks; the pixels stay where they are. A stored height of
  // 3280 on a 3300-row image drops the last 20 rows, while 0 or 3400 leaves 3300.
  if (results.height_no_filler > 0 && results.height_no_filler < image.height) image.height = results.height_no_filler;
  // The page to use must lie on the scan turned here (the loader's reach
  // also allows for the stages that hold the cut page).
  if (!pageprep::quad_meets_image(results.use_page, image.width, image.height)) return kPpWrongFormat;
  image_record result{};
  r = deskew_page(settings, image, &result, skew, results.use_page, results.page, results.scanner_bkg.median);
  // No cleanup of result is needed here, as deskew_page has already freed it on a negative code.
  if (r < 0) return map_module_error(r);
  if ((r = cut_to_plain_sheet(image_bag, image, results, &result)) < 0) return map_module_error(r);
  // An empty result (an image the rotation does not take) leaves the
  // stored image as it was.
  return store_module_result(image_bag, &result);
}

}  // namespace

int32_t rotate_page_planes(const deskew_settings& settings, image_record image, image_record* result,
                           page_skew_result skew, page_quad use_page, const uint8_t* fill) {
  RotationArguments args;
  // Only the value 3 gives bicubic. Rql_LoadSettings replaces a stored 3 when the angle falls
  // within a threshold, so with the defaults bicubic is reached from 15 to 165 degrees.
  args.interpolation = settings.resample_method == 3 ? kBicubicInterpolation : kBilinearInterpolation;
  // The sign is turned because the rotation has to undo the measured skew: a page skewed by 2
  // degrees is rotated by -2.
  args.angle = static_cast<float>(-skew.angle);
  args.origin_x = static_cast<float>(use_page.tl.x);
  args.origin_y = static_cast<float>(use_page.tl.y);
  args.tone_table = settings.tone_table_in_use;
  if (image.samples_per_pixel == 1) {
    const int32_t r = alloc_image(result, image.bits_per_pixel, 1, skew.rot_width, skew.rot_height, image.x_dpi,
                                  image.y_dpi, image.reserved, 0);
    if (r != 0) return r;
    int32_t status = 0;
    return rotate_image_by_angle(image, result, args.angle, 1.0f, 1.0f, args.origin_x, args.origin_y, 0.0f, 0.0f,
                                 fill[0], args.tone_table, args.interpolation, &status);
  }
  // Other sample counts return 0 with nothing allocated, so a caller has to check the result for
  // pixels as well as the code.
  if (image.samples_per_pixel != 3 && image.samples_per_pixel != 4) return 0;
  return settings.fast_rotation == 1 ? rotate_colour_fast(args, image, result, skew, fill)
                                     : rotate_colour_full(args, image, result, skew, fill);
}

int32_t deskew_gray_or_color(const deskew_settings& settings, int32_t deskew_type, const uint8_t* fill,
                             image_record image, image_record* result, page_skew_result skew, page_quad use_page) {
  // The shear takes no fill, so the fill matters only for the rotation and the cut. The default
  // branch also catches a deskew type that is none of the known ones.
  switch (effective_type(deskew_type, skew)) {
    case kDeskewRotation: return rotate_page_planes(settings, image, result, skew, use_page, fill);
    case kDeskewShear: return shear_gray_or_color(image, result, skew, use_page);
    default: return cut_gray_or_color(settings, fill, image, result, skew);
  }
}

int32_t deskew_bitonal(const deskew_settings& settings, int32_t deskew_type, image_record image,
                       image_record* result, page_skew_result skew, page_quad use_page) {
  // The result is allocated here, before the method is chosen, so the three methods below write
  // into an image that already has the final size. rotate_bitonal_by_gray relies on that.
  const int32_t r = alloc_image(result, 1, image.samples_per_pixel, skew.rot_width, skew.rot_height, image.x_dpi,
                                image.y_dpi, image.reserved, 0);
  if (r != 0) return r;
  switch (effective_type(deskew_type, skew)) {
    case kDeskewRotation: return rotate_bitonal_by_gray(settings, image, result, skew, use_page);
    case kDeskewShear: return shear_bitonal(image, result, skew, use_page);
    default: return cut_bitonal(image, result, skew);
  }
}

int32_t deskew_page(const deskew_settings& settings, image_record image, image_record* result,
                    page_skew_result skew, page_quad use_page, page_quad, const uint8_t* background) {
  // The stored size of the processed page is outside input: the scan turned
  // by any angle fits within its width plus height each way, and a larger
  // size would only allocate fill.
  const int64_t most_side = int64_t{image.width} + image.height;
  // A scan of 2000 by 3000 accepts sides up to 5000 and refuses 5001. The sum is taken in 64 bits
  // so that two large sizes cannot overflow it.
  if (skew.rot_width < 1 || skew.rot_height < 1 || skew.rot_width > most_side || skew.rot_height > most_side)
    return kPpWrongFormat;
  int32_t r = 0;
  if (image.bits_per_pixel > 1) {
    // The rotation maps its fill through the tone table itself: the fill is
    // handed on as the background median, so that it is mapped once.
    const uint8_t fill[3] = {background[0], background[1], background[2]};
    // Three background bytes are read even for a gray page, so the caller's array must hold at
    // least three. The bitonal branch does not use the background.
    r = deskew_gray_or_color(settings, skew.deskew_type, fill, image, result, skew, use_page);
  } else {
    r = deskew_bitonal(settings, skew.deskew_type, image, result, skew, use_page);
  }
  // Callees may fail after allocating the result, so it is released in this one place for every
  // method. Callers can return on a negative code without freeing anything.
  if (r < 0) free_image_record(result);
  return r;
}

namespace CSkwCorr {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  int32_t image_bag = kFrontImageBag;
  const int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  *enabled = 1;
  // The 1 stored just before is the answer when the read does not replace it, so the module is on
  // unless a setting turns it off.
  const int32_t read = get_attribute_int(image_bag, kEnable.key, kAttributeValue, enabled);
  return read < 0 ? read : 0;
}

int32_t Rql_LoadSettings(int32_t image_bag, double angle, deskew_settings* settings) {
  // Clearing the struct also leaves tone_table_in_use null, which stands until a whole table has
  // been copied in.
  std::memset(settings, 0, sizeof(*settings));
  settings->resample_method = static_cast<int32_t>(kResampleMethod.default_value);
  settings->fast_rotation = static_cast<int32_t>(kFastRotation.default_value);
  int32_t passthrough = static_cast<int32_t>(kPassthrough.default_value);
  int32_t nearest = static_cast<int32_t>(kNearest.default_value);
  int32_t bilinear = static_cast<int32_t>(kBilinear.default_value);
  int32_t r = get_attribute_int(image_bag, kResampleMethod.key, kAttributeValue, &settings->resample_method);
  // Each read runs only if the one before did not fail, so the first error code survives to the
  // check below.
  if (r >= 0) r = get_attribute_int(image_bag, kPassthrough.key, kAttributeValue, &passthrough);
  if (r >= 0) r = get_attribute_int(image_bag, kNearest.key, kAttributeValue, &nearest);
  if (r >= 0) r = get_attribute_int(image_bag, kBilinear.key, kAttributeValue, &bilinear);
  if (r < 0) return r;
  // The skew can go either way, so only its size counts. The tests also measure from 180, as an
  // upside-down page at 179.7 degrees is just 0.3 off straight.
  const double a = std::fabs(angle);
  const double tp = passthrough / 100.0, tn = nearest / 100.0, tb = bilinear / 100.0;
  // The first match wins, so the narrowest range has to be tested first. With the defaults, 0.005
  // degrees gives 0, 0.2 gives 1, 3 gives 2, and 20 keeps the stored method. The comparisons are
  // strict: exactly 0.4 already gives 2.
  if (a < tp || a > 180.0 - tp) {
    settings->resample_method = 0;
  } else if (a < tn || a > 180.0 - tn) {
    settings->resample_method = 1;
  } else if (a < tb || a > 180.0 - tb) {
    settings->resample_method = 2;
  }
  int32_t size = kToneTableSize;
  // Read into a local buffer first, so a short block never reaches the settings. Unlike the
  // integer reads, a failed read here is not returned as an error; the rotation simply goes
  // without a table.
  uint8_t table[kToneTableSize];
  // A shorter block lowers size: the table is used only when it is whole.
  if (get_attribute_buffer(image_bag, kToneTable.key, kAttributeValue, table, &size) == kAttributeFound &&
      size == kToneTableSize) {
    std::memcpy(settings->tone_table, table, sizeof(table));
    // This points into the struct's own array. A copy of the settings would still point at the
    // original's table, so they are passed by reference from here on.
    settings->tone_table_in_use = settings->tone_table;
  }
  r = get_attribute_int(image_bag, kFastRotation.key, kAttributeValue, &settings->fast_rotation);
  return r < 0 ? r : 0;
}

void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  // Keep this list in step with the constants at the top: a setting missing here is still read by
  // Rql_LoadSettings but is not among the infos handed to the caller.
  for (const pageprep::SettingInfo* info :
       {&kEnable, &kResampleMethod, &kPassthrough, &kNearest, &kBilinear, &kToneTable, &kFastRotation})
    out->push_back(*info);
}

int32_t Rql_ProcessProc(int32_t bag) {
  // The enable check and the work go in as two separate callables; the lambda captures the bag by
  // value, as deskew_side needs nothing else.
  return run_geometry_module(bag, "CSkwCorr.rql", GetRqlEnableFromAttributeStore, [bag]() { return deskew_side(bag); });
}

}  // namespace CSkwCorr
