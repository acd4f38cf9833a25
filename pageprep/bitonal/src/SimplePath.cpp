// The simple path of the bitonal conversion; see BitonalPaths.h.
#include "internal/BitonalDetail.h"
#include "internal/FastThreshold.h"
#include "pageprep/AdaptiveThreshold.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/EdgePass.h"
#include "pageprep/GrayConversion.h"
#include "pageprep/ImageRecord.h"

// Brings its copy of the settings into range, makes an 8-bit grey image unless the input already
// has 8 bits, and thresholds it with an edge limit derived from the contrast. The grey record only
// borrows the rows that made owns, so made must live until the threshold call returns.
int32_t convert_to_bitonal_simple(bitonal_settings settings, image_record work, int32_t contrast, int32_t brightness,
                                  image_record* output) {
  hold_bitonal_settings_in_range(&settings);
  pageprep::bitonal::OwnedImage made;
  image_record grey = work;
  if (work.bits_per_pixel != 8) {
    const int32_t r =
        alloc_image(made.get(), 8, 1, work.width, work.height, work.x_dpi, work.y_dpi, work.reserved, 0);
    if (r < 0) return r;
    convert_color_to_gray(settings.weight_blue, settings.weight_green, settings.weight_red, work, made.get());
    grey = *made;
  }
  return pageprep::bitonal::threshold_to_bitonal(grey, output, nullptr, edge_limit_from_contrast(contrast),
                                                brightness, settings.alpha_strength);
}
