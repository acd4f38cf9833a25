// The choice between the simple and the main path; see BitonalPaths.h.
#include "internal/BitonalDetail.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/HalftonePrepass.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/MixedPageStages.h"

namespace pageprep::bitonal {

// Replaces each NaN or infinite coordinate with that of the matching page corner, then clamps it
// to plus or minus 8 * (width + height + 16). For a 100 x 200 page the limit is 2528, so an x of
// 1e9 becomes 2528. Finite points somewhat outside the page stay where they are.
page_quad usable_page_quad(page_quad quad, int32_t width, int32_t height) {
  const double limit = 8.0 * (static_cast<double>(width) + height + 16);
  auto hold = [&](double* v, double fallback) {
    // This test has to come before the clamp, because std::clamp hands a NaN back unchanged.
    if (!std::isfinite(*v)) *v = fallback;
    *v = std::clamp(*v, -limit, limit);
  };
  const double right = width - 1, bottom = height - 1;
  for (quad_point* p : {&quad.tl, &quad.lms_tl}) hold(&p->x, 0), hold(&p->y, 0);
  for (quad_point* p : {&quad.tr, &quad.lms_tr}) hold(&p->x, right), hold(&p->y, 0);
  for (quad_point* p : {&quad.bl, &quad.lms_bl}) hold(&p->x, 0), hold(&p->y, bottom);
  for (quad_point* p : {&quad.br, &quad.lms_br}) hold(&p->x, right), hold(&p->y, bottom);
  return quad;
}

}  // namespace pageprep::bitonal

// Holds only when both thresholds lie in 0..255 and all five options are zero. A contrast of -1 or
// 256 is enough to select the main path.
bool takes_simple_path(const bitonal_settings& s, int32_t contrast, int32_t brightness) {
  return contrast >= 0 && contrast < 256 && brightness >= 0 && brightness < 256 && s.analyze_color == 0 &&
         s.adv_clarity == 0 && s.dither_detection == 0 && s.smooth_image == 0 && s.halftone_enable == 0;
}

int32_t choose_bitonal_path(bitonal_settings settings, orientation_settings orientation, page_quad quad,
                            image_record input, image_record* smoothed, int32_t* contrast, int32_t* brightness,
                            picture_regions* pictures, const image_record* scanner_background,
                            image_record* output) {
  if (takes_simple_path(settings, *contrast, *brightness))
    return convert_to_bitonal_simple(settings, input, *contrast, *brightness, output);

  // The main path only reads its work image, so without the halftone
  // pre-pass it works on the input itself rather than on a copy.
  image_record work = input;
  if (settings.dither_detection == 1) {
    // A filled record is taken as the smoothed form of this very input, so the caller must pass an
    // empty one for each new page.
    if (smoothed->rows == nullptr) {
      const int32_t r = clone_image(input, smoothed);
      if (r < 0) return r;
      smooth_halftone_areas(input, smoothed);
    }
    work = *smoothed;
  }

  const image_record* picture_mask = nullptr;
  if (settings.ignore_pictures == 1 || settings.halftone_enable == 1) {
    if (!pictures->done) {
      const int32_t r = detect_picture_regions(work, &pictures->mask);
      // Set before the result is checked, so detection runs at most once per record, even when it
      // fails.
      pictures->done = 1;
      if (r < 0) return r;
    }
    if (pictures->mask.rows != nullptr) picture_mask = &pictures->mask;
  }
  return convert_to_bitonal_main(settings, quad, orientation, contrast, brightness, work, picture_mask,
                                 scanner_background, output);
}

// Allocates the 1-bit output at the input's size, bounds the quad, then picks the path. The
// thresholds start from the settings and go on by address, so the main path can change them for
// the caller, while the simple path gets them by value.
int32_t run_bitonal_conversion(bitonal_settings settings, orientation_settings orientation, page_quad quad,
                               image_record input, picture_regions* pictures, image_record* smoothed,
                               const image_record* scanner_background, int32_t thresholds[2], image_record* output) {
  int32_t r = alloc_image(output, 1, 1, input.width, input.height, input.x_dpi, input.y_dpi, input.reserved, 1);
  if (r < 0) return r;
  thresholds[0] = settings.contrast;
  thresholds[1] = settings.brightness;
  quad = pageprep::bitonal::usable_page_quad(quad, input.width, input.height);
  return choose_bitonal_path(settings, orientation, quad, input, smoothed, &thresholds[0], &thresholds[1], pictures,
                             scanner_background, output);
}
