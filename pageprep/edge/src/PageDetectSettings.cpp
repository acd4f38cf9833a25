// Loading of the page-detection settings of one side; see
// page_detect_settings.h and PageDetectSettings.h.
#include "pageprep/PageDetectSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "pageprep/AttributeStore.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"

namespace {

constexpr const char* kPrefix = "CSkewDetect";
constexpr size_t kPrefixLength = 11;
constexpr uint8_t kMiddle = 128;
// Distances and row counts in pixels; the searches scale and add them to
// image sizes in 32 bits.
constexpr int32_t kMostPixels = static_cast<int32_t>(pageprep::kMaxPixelsAt300);
// The grey-level difference a shadow may show.
constexpr int32_t kMostLevels = 255;

int32_t get_typed(int32_t bag, const char* key, const char* field, int32_t* value) {
  return get_attribute_int(bag, key, field, value);
}
int32_t get_typed(int32_t bag, const char* key, const char* field, uint8_t* value) {
  return get_attribute_byte(bag, key, field, value);
}
int32_t get_typed(int32_t bag, const char* key, const char* field, double* value) {
  return get_attribute_double(bag, key, field, value);
}

template <typename T>
int32_t read_side_setting(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                          T* value) {
  if (std::strncmp(key, kPrefix, kPrefixLength) != 0) return kAttributeNotFound;
  const std::string name = key[kPrefixLength] == '.' ? std::string(key + kPrefixLength + 1) : std::string(key + kPrefixLength);
  const std::string side = is_front != 0 ? "front" : "back";
  const std::string colour = is_color != 0 ? "color" : "gray";
  const std::string prefix = kPrefix;
  const std::string candidates[] = {prefix + "." + side + "." + colour + "." + name, prefix + "." + side + "." + name,
                                    prefix + "." + colour + "." + name, key};
  for (const std::string& candidate : candidates) {
    const int32_t r = get_typed(bag, candidate.c_str(), field, value);
    if (r != kAttributeNotFound) return r;
  }
  return kAttributeNotFound;
}

void apply_bound(uint8_t t, bool raise, uint8_t* low, uint8_t* high) {
  for (int k = 0; k < 3; ++k) {
    low[k] = raise ? std::max(t, low[k]) : std::min(t, low[k]);
    high[k] = raise ? std::max(t, high[k]) : std::min(t, high[k]);
  }
}

// Reads settings one after another; after the first store failure nothing
// more is read or written and the failure is kept.
class Loader {
 public:
  Loader(int32_t image_bag, int32_t job_bag, int32_t is_front, int32_t is_color)
      : image_bag_(image_bag), job_bag_(job_bag), is_front_(is_front), is_color_(is_color) {}

  bool ok() const { return result_ >= 0; }
  int32_t result() const { return result_ < 0 ? result_ : 0; }

  // Side/colour lookup with a default; returns whether the key was found.
  template <typename T, typename D>
  bool side(const char* key, T* field, D preset) {
    return side_as(is_front_, key, field, preset);
  }
  // A side setting held to the range in which it means something.
  template <typename T, typename D>
  bool side_within(const char* key, T* field, D preset, T lo, T hi) {
    const bool found = side(key, field, preset);
    *field = pageprep::setting_within(*field, lo, hi);
    return found;
  }
  template <typename T, typename D>
  bool side_as(int32_t is_front, const char* key, T* field, D preset) {
    if (!ok()) return false;
    *field = static_cast<T>(preset);
    return keep(read_side_setting(image_bag_, is_front, is_color_, key, kAttributeValue, field));
  }
  template <typename T, typename D>
  bool image(const char* key, T* field, D preset) {
    return direct(image_bag_, key, field, preset);
  }
  template <typename T, typename D>
  bool job(const char* key, T* field, D preset) {
    return direct(job_bag_, key, field, preset);
  }
  void put_job(const char* key, int32_t value) {
    if (ok()) keep(put_attribute_int(job_bag_, key, kAttributeValue, value));
  }

 private:
  template <typename T, typename D>
  bool direct(int32_t bag, const char* key, T* field, D preset) {
    if (!ok()) return false;
    *field = static_cast<T>(preset);
    return keep(get_typed(bag, key, kAttributeValue, field));
  }
  bool keep(int32_t r) {
    if (r < 0) result_ = r;
    return r == kAttributeFound;
  }

  int32_t image_bag_;
  int32_t job_bag_;
  int32_t is_front_;
  int32_t is_color_;
  int32_t result_ = 0;
};

// Reads a threshold group's low and high bytes: one gray pair copied to the
// three channels for 8-bit images, three colour pairs for 24-bit ones.
void read_threshold_ranges(Loader& in, int32_t bits_per_pixel, const char* stem, uint8_t dark_default,
                           uint8_t* low, uint8_t* high) {
  char dark[96], bright[96];
  if (bits_per_pixel == 8) {
    uint8_t lo = 0, hi = 0;
    std::snprintf(dark, sizeof dark, "CSkewDetect.%sdark_gray_bkg_threshold", stem);
    std::snprintf(bright, sizeof bright, "CSkewDetect.%sbright_gray_bkg_threshold", stem);
    in.side(dark, &lo, dark_default);
    in.side(bright, &hi, 255);
    if (!in.ok()) return;
    std::fill(low, low + 3, lo);
    std::fill(high, high + 3, hi);
  } else if (bits_per_pixel == 24) {
    constexpr const char* kChannels[3] = {"red", "green", "blue"};
    for (int c = 0; c < 3; ++c) {
      const int k = 2 - c;  // bytes are blue, green, red
      std::snprintf(dark, sizeof dark, "CSkewDetect.%sdark_%s_bkg_threshold", stem, kChannels[c]);
      std::snprintf(bright, sizeof bright, "CSkewDetect.%sbright_%s_bkg_threshold", stem, kChannels[c]);
      in.side(dark, &low[k], dark_default);
      in.side(bright, &high[k], 255);
    }
  }
}

}  // namespace

int32_t read_side_setting_int(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                              int32_t* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}
int32_t read_side_setting_byte(int32_t bag, int32_t is_front, int32_t is_color, const char* key, const char* field,
                               uint8_t* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}
int32_t read_side_setting_double(int32_t bag, int32_t is_front, int32_t is_color, const char* key,
                                 const char* field, double* value) {
  return read_side_setting(bag, is_front, is_color, key, field, value);
}

void normalize_bkg_thresholds(uint8_t* group) {
  uint8_t& t = group[0];
  uint8_t* low = group + 1;
  uint8_t* high = group + 4;
  for (int k = 0; k < 3; ++k) {
    const uint8_t lo = std::min(low[k], high[k]);
    const uint8_t hi = std::max(low[k], high[k]);
    low[k] = lo;
    high[k] = hi;
  }
  if (t > kMiddle) {
    apply_bound(t, true, low, high);
  } else if (t < kMiddle) {
    apply_bound(t, false, low, high);
  } else if (low[1] > kMiddle) {
    t = low[1];
    apply_bound(t, true, low, high);
  } else if (high[1] < kMiddle) {
    t = high[1];
    apply_bound(t, false, low, high);
  } else {
    std::fill(low, low + 3, uint8_t{0});
    std::fill(high, high + 3, uint8_t{255});
  }
}

namespace CSkwDet {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* deskew_done, int32_t* skip) {
  *skip = 0;
  *deskew_done = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  auto read = [&](const char* key, int32_t* value) {
    *value = 0;
    const int32_t got = get_attribute_int(image_bag, key, kAttributeValue, value);
    return got < 0 ? got : 0;
  };
  int32_t auto_deskew = 0, auto_crop = 0, hardware = 0, very_long = 0, deskewed = 0, cropped = 0;
  if ((r = read("auto_deskew", &auto_deskew)) < 0) return r;
  if ((r = read("auto_crop", &auto_crop)) < 0) return r;
  if ((r = read(kHardwareAvailableKey, &hardware)) < 0) return r;
  if (hardware == 0) return 0;
  if ((r = read("Qvxscsi.DocSetup.VeryLongDoc.Enable", &very_long)) < 0) return r;
  if (very_long != 0) {
    trace_message("Suppressing CEdgeDet due to Very Long Document mode");
    *skip = 1;
    return 0;
  }
  if ((r = read("QvxScsi.Deskew.Complete", &deskewed)) < 0) return r;
  if ((r = read("QvxScsi.AutoCrop.Complete", &cropped)) < 0) return r;
  if (auto_crop != 0 && cropped != 0) {
    if (auto_deskew == 0) return 0;
    if (deskewed != 0) {
      *skip = 1;
      return 0;
    }
  }
  if (auto_deskew != 0 && deskewed != 0) *deskew_done = 1;
  return 0;
}
}  // namespace CSkwDet

int32_t load_page_detect_settings(int32_t bag, int32_t bits_per_pixel, int32_t is_front,
                                  page_detect_settings* s) {
  trace_enter("load_page_detect_settings");
  const int32_t is_color = bits_per_pixel == 24 ? 1 : 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag, job_bag = kJobBag;
  int32_t r = get_current_image_bag(bag, is_front, &image_bag);
  if (r >= 0) r = get_current_side_bag(bag, is_front, &side_bag);
  if (r >= 0) r = get_child_bag(bag, "ui.bag", kAttributeValue, &job_bag);
  if (r < 0) return r;
  Loader in(image_bag, job_bag, is_front, is_color);

  in.job("auto_crop", &s->auto_crop, 0);
  in.job("auto_deskew", &s->auto_deskew, 0);
  in.side("CSkewDetect.page_already_deskewed_and_cropped", &s->page_already_deskewed_and_cropped, 0);
  int32_t deskew_done = 0;
  if (in.ok() && s->page_already_deskewed_and_cropped == 0) {
    r = CSkwDet::GetRqlEnableFromAttributeStore(bag, &deskew_done, &s->page_already_deskewed_and_cropped);
    if (r < 0) return r;
  }
  in.job("auto_deskew_edges", &s->auto_deskew_edges, 1);
  in.job("auto_deskew_content", &s->auto_deskew_content, 0);
  if (!in.ok()) return in.result();
  if (s->auto_deskew == 0) s->auto_deskew_content = 0;
  if (deskew_done != 0 && s->auto_deskew_content == 0) s->auto_deskew = 0;

  // Requested rotation, in hundredths of a degree; the polar part is used
  // once and cleared for the next side.
  int32_t rotate = 0, polar = 0, polar_done = 0;
  in.job("rotate_angle", &rotate, 0);
  in.image("QvxScsi.PolarRotation.Complete", &polar_done, 0);
  if (in.ok() && polar_done == 0) in.job("polar_rotate_angle", &polar, 0);
  if (!in.ok()) return in.result();
  s->requested_rotation = (static_cast<double>(rotate) + static_cast<double>(polar)) / -100.0;
  in.put_job("polar_rotate_angle", 0);

  in.side("CSkewDetect.min_num_edge_neighbors_black_bkg", &s->min_num_edge_neighbors_black_bkg, 10);
  in.side("CSkewDetect.min_num_edge_neighbors_white_bkg", &s->min_num_edge_neighbors_white_bkg, 2);
  in.side("CSkewDetect.bright_window", &s->bright_window, 250);
  in.side("CSkewDetect.max_median_diff", &s->max_median_diff, 12);
  in.side("CSkewDetect.max_sigma_diff", &s->max_sigma_diff, 10);
  in.side("CSkewDetect.max_bkg_gray_diff", &s->max_bkg_gray_diff, 24);
  in.side("CSkewDetect.thr_streak_color_edge", &s->thr_streak_color_edge, 16);
  if (in.ok()) in.side("CSkewDetect.thr_streak_gray_edge", &s->thr_streak_gray_edge, s->thr_streak_color_edge);
  in.side("CSkewDetect.thr_streak_conf_percent", &s->thr_streak_conf_percent, 10);
  in.side("CSkewDetect.gray_stats_error_sum_thr_white_bkg", &s->gray_stats_error_sum_thr_white_bkg, 56);
  in.side("CSkewDetect.color_stats_error_sum_thr_white_bkg", &s->color_stats_error_sum_thr_white_bkg, 60);
  in.side("CSkewDetect.gray_stats_error_sum_thr_black_bkg", &s->gray_stats_error_sum_thr_black_bkg, 96);
  in.side("CSkewDetect.color_stats_error_sum_thr_black_bkg", &s->color_stats_error_sum_thr_black_bkg, 96);
  in.side("CSkewDetect.bw_black_skip", &s->bw_black_skip, 7);
  in.side("CSkewDetect.bw_white_skip", &s->bw_white_skip, 2);
  in.side_within("CSkewDetect.max_streak_width", &s->max_streak_width, 13, 0, kMostPixels);
  in.side("CSkewDetect.step_white_bkg", &s->step_white_bkg, 4);
  in.side("CSkewDetect.step_black_bkg", &s->step_black_bkg, 16);
  in.side("CSkewDetect.thr_lms_crop", &s->thr_lms_crop, 30);
  in.side("CSkewDetect.thr_crop_crop", &s->thr_crop_crop, 18);
  in.side("CSkewDetect.lms_tube_width.double", &s->lms_tube_width, 10.0);
  in.side("CSkewDetect.conf_low", &s->conf_low, 40);
  in.side("CSkewDetect.max_corner_sigma1", &s->max_corner_sigma1, 55);
  in.side("CSkewDetect.max_corner_sigma2", &s->max_corner_sigma2, 65);
  in.side("CSkewDetect.min_corner_perc", &s->min_corner_perc, 80);
  in.side("CSkewDetect.min_bkg_votes", &s->min_bkg_votes, 125);
  in.side("CSkewDetect.min_bkg_vote_diff", &s->min_bkg_vote_diff, 125);
  in.side("CSkewDetect.stats_bkg_corner_samples", &s->stats_bkg_corner_samples, 32);
  in.side("CSkewDetect.page_rect_conf", &s->page_rect_conf, 0);
  in.side("CSkewDetect.min_page_rect_support", &s->min_page_rect_support, 20);
  // Hundredths of a degree, 1 when not given (the deskew module's default).
  int32_t passthrough = 1;
  in.image(kPassthroughAngleKey, &passthrough, 1);
  if (in.ok()) s->passthrough_angle = passthrough / 100.0;
  in.side("CSkewDetect.shear_angle.double", &s->shear_angle, 0.01);
  in.side("CSkewDetect.lms_outside_margin.double", &s->lms_outside_margin, 2.0);
  in.side("CSkewDetect.max_side_angle_diff.double", &s->max_side_angle_diff, 0.25);
  in.side("CSkewDetect.max_side_height_diff", &s->max_side_height_diff, 20);
  in.side("CSkewDetect.max_side_width_diff", &s->max_side_width_diff, 20);
  in.side("CSkewDetect.perc_packed_height_for_streak", &s->perc_packed_height_for_streak, 10);
  in.side_within("CSkewDetect.num_lines_check_streaks", &s->num_lines_check_streaks, 10, 0, kMostPixels);
  in.side("CSkewDetect.white_bkg_threshold", &s->white_bkg_threshold, 128);

  if (in.ok() && bits_per_pixel == 8) {
    read_threshold_ranges(in, 8, "org_", 0, s->org_dark_bkg_threshold, s->org_bright_bkg_threshold);
  } else if (in.ok() && bits_per_pixel == 24) {
    read_threshold_ranges(in, 24, "org_", 0, s->org_dark_bkg_threshold, s->org_bright_bkg_threshold);
  }
  if (!in.ok()) return in.result();
  normalize_bkg_thresholds(&s->white_bkg_threshold);

  if (!in.side("CSkewDetect.use_image", &s->use_image, 0) && in.ok()) {
    int32_t binarized = 0;
    if (in.side("CSkewDetect.use_binarized_image", &binarized, 0) && binarized != 0) s->use_image = 2;
  }
  if (!in.ok()) return in.result();
  if (bits_per_pixel == 1) s->use_image = 2;
  if (s->use_image == 1) {
    in.side("CSkewDetect.white_bkg_threshold_diff_image", &s->white_bkg_threshold_diff_image, 129);
    if (in.ok() && s->white_bkg_threshold_diff_image < 130) s->white_bkg_threshold_diff_image = 129;
    if (in.ok()) read_threshold_ranges(in, bits_per_pixel, "", 129, s->dark_bkg_threshold, s->bright_bkg_threshold);
    if (!in.ok()) return in.result();
    normalize_bkg_thresholds(&s->white_bkg_threshold_diff_image);
  }

  in.side("CSkewDetect.max_edge_jump_mult", &s->max_edge_jump_mult, 10);
  in.side("CSkewDetect.large_page_perimeter", &s->large_page_perimeter, 4500);
  in.side("CSkewDetect.medium_page_perimeter", &s->medium_page_perimeter, 3000);
  in.side("CSkewDetect.min_num_lms_edges", &s->min_num_lms_edges, 75);
  in.side("CSkewDetect.min_perc_angle_conf_diff", &s->min_perc_angle_conf_diff, 80);
  in.side("CSkewDetect.penalty_off_width.double", &s->penalty_off_width, 50.0);
  in.side("CSkewDetect.penalty_below_bot.double", &s->penalty_below_bot, 10.0);
  in.side("CSkewDetect.penalty_above_top.double", &s->penalty_above_top, 10.0);
  in.side("CSkewDetect.penalty_below_bot.double", &s->penalty_below_bot_second, 5.0);
  in.side("CSkewDetect.reconcile_angles", &s->reconcile_angles, 1);
  in.side("CSkewDetect.reconcile_crop", &s->reconcile_crop, 1);
  in.side("CSkewDetect.correct_width", &s->correct_width, 0);
  in.side("CSkewDetect.correct_height", &s->correct_height, 1);
  in.side("CSkewDetect.band_left", &s->band_left, 0);
  in.side("CSkewDetect.band_top", &s->band_top, 0);

  in.image("CSkewDetect.single_bkg_check", &s->single_bkg_check, 1);
  in.image("CSkewDetect.preserve_page_corners_black.Bool", &s->preserve_page_corners_black, 0);
  in.image("CSkewDetect.preserve_page_corners_white.Bool", &s->preserve_page_corners_white, 1);
  in.image("CSkewDetect.remove_mid_top_bottom_edges.Bool", &s->remove_mid_top_bottom_edges, 0);
  in.image("CSkewDetect.corner_mask_rad.Int", &s->corner_mask_rad, 0);

  in.side("CSkewDetect.page_detect_contrast_thr", &s->page_detect_contrast_thr, 100);
  in.side_within("CSkewDetect.offsets.left", &s->offsets.left, 2, -kMostPixels, kMostPixels);
  in.side_within("CSkewDetect.offsets.right", &s->offsets.right, 2, -kMostPixels, kMostPixels);
  in.side_within("CSkewDetect.offsets.top", &s->offsets.top, 2, -kMostPixels, kMostPixels);
  in.side_within("CSkewDetect.offsets.bottom", &s->offsets.bottom, 2, -kMostPixels, kMostPixels);
  in.side("CSkewDetect.dx", &s->dx, 0);
  in.side("CSkewDetect.dy", &s->dy, 0);
  in.side_as(1, "CSkewDetect.trust_front_side", &s->trust_front_side, 1);
  in.side_as(1, "CSkewDetect.trust_back_side", &s->trust_back_side, 1);
  in.side("CSkewDetect.fit_to_page", &s->fit_to_page, 5);
  in.side("CSkewDetect.fit_to_page_x_margin.double", &s->fit_to_page_x_margin, 0.25);
  in.side("CSkewDetect.fit_to_page_y_margin.double", &s->fit_to_page_y_margin, 0.25);
  in.side("CSkewDetect.max_alt_to_page_angle_diff.double", &s->max_alt_to_page_angle_diff, 15.0);
  in.side("CSkewDetect.thr_alt_edge", &s->thr_alt_edge, 48);
  in.side("CSkewDetect.min_ok_skew_confidence", &s->min_ok_skew_confidence, -1);
  in.side("CSkewDetect.min_ok_alt_angle_confidence", &s->min_ok_alt_angle_confidence, -1);

  int32_t general = -1;
  const bool general_found = in.side("CSkewDetect.min_ok_crop_confidence", &general, -1);
  struct {
    const char* key;
    int32_t* field;
  } const minimums[] = {{"CSkewDetect.min_ok_crop_confidence_top", &s->min_ok_crop_confidence_top},
                        {"CSkewDetect.min_ok_crop_confidence_bottom", &s->min_ok_crop_confidence_bottom},
                        {"CSkewDetect.min_ok_crop_confidence_left", &s->min_ok_crop_confidence_left},
                        {"CSkewDetect.min_ok_crop_confidence_right", &s->min_ok_crop_confidence_right}};
  for (const auto& m : minimums) {
    if (!in.side(m.key, m.field, -1) && in.ok() && general_found) *m.field = general;
  }

  in.side("CSkewDetect.min_ok_crop_sides", &s->min_ok_crop_sides, 2);
  in.side("CSkewDetect.overscan", &s->overscan, 1);
  in.side("CSkewDetect.overscan_angle_thr.double", &s->overscan_angle_thr, 1.0);
  in.side("CSkewDetect.do_cutoffs", &s->do_cutoffs, 0);
  in.side("CSkewDetect.gray_bright_cutoff", &s->gray_bright_cutoff, 235);
  in.side("CSkewDetect.gray_dark_cutoff", &s->gray_dark_cutoff, 48);
  in.side("CSkewDetect.color_bright_red_cutoff", &s->color_bright_red_cutoff, 220);
  in.side("CSkewDetect.color_bright_green_cutoff", &s->color_bright_green_cutoff, 235);
  in.side("CSkewDetect.color_bright_blue_cutoff", &s->color_bright_blue_cutoff, 200);
  in.side("CSkewDetect.color_dark_red_cutoff", &s->color_dark_red_cutoff, 96);
  in.side("CSkewDetect.color_dark_green_cutoff", &s->color_dark_green_cutoff, 96);
  in.side("CSkewDetect.color_dark_blue_cutoff", &s->color_dark_blue_cutoff, 96);
  in.side("CSkewDetect.filler_variability", &s->filler_variability, 0);

  in.side("CSkewDetect.Remove_Shadows", &s->Remove_Shadows, 0);
  if (!in.ok()) return in.result();
  const int32_t per_side = s->Remove_Shadows == 1 ? 1 : 0;
  in.side("CSkewDetect.Remove_Shadows_Left.Int", &s->Remove_Shadows_Left, per_side);
  in.side("CSkewDetect.Remove_Shadows_Right.Int", &s->Remove_Shadows_Right, per_side);
  in.side("CSkewDetect.Remove_Shadows_Top.Int", &s->Remove_Shadows_Top, per_side);
  in.side("CSkewDetect.Remove_Shadows_Bottom.Int", &s->Remove_Shadows_Bottom, per_side);
  if (!in.ok()) return in.result();
  if ((s->Remove_Shadows_Left | s->Remove_Shadows_Right | s->Remove_Shadows_Top | s->Remove_Shadows_Bottom) != 0) {
    s->Remove_Shadows = 1;
  }
  in.side_within("CSkewDetect.Shadow_Diff", &s->Shadow_Diff, 16, 0, kMostLevels);
  in.side_within("CSkewDetect.Shadow_Step", &s->Shadow_Step, 2, 1, kMostPixels);
  in.side_within("CSkewDetect.Shadow_Dist", &s->Shadow_Dist, 50, 0, kMostPixels);
  in.side("CSkewDetect.Shadow_Min_Edge_Perc", &s->Shadow_Min_Edge_Perc, 25);
  in.side("CSkewDetect.Shadow_Min_Side_Count", &s->Shadow_Min_Side_Count, 5);
  in.side("CSkewDetect.Remove_Small_Tabs", &s->Remove_Small_Tabs, 0);
  return in.result();
}

int32_t load_page_detect_delta_settings(int32_t bag, int32_t is_color, page_detect_delta_settings* d) {
  Loader in(bag, bag, 0, is_color != 0 ? 1 : 0);
  in.side("CSkewDetect.bright_window_delta", &d->bright_window_delta, 0);
  in.side("CSkewDetect.max_bkg_gray_diff_delta", &d->max_bkg_gray_diff_delta, 0);
  in.side("CSkewDetect.max_median_diff_delta", &d->max_median_diff_delta, 0);
  in.side("CSkewDetect.max_sigma_diff_delta", &d->max_sigma_diff_delta, 0);
  in.side("CSkewDetect.thr_streak_color_edge_delta", &d->thr_streak_color_edge_delta, 0);
  if (in.ok()) in.side("CSkewDetect.thr_streak_gray_edge_delta", &d->thr_streak_gray_edge_delta, d->thr_streak_color_edge_delta);
  in.side("CSkewDetect.min_num_edge_neighbors_delta_black_bkg", &d->min_num_edge_neighbors_delta_black_bkg, 0);
  in.side("CSkewDetect.min_num_edge_neighbors_delta_white_bkg", &d->min_num_edge_neighbors_delta_white_bkg, 0);
  in.side("CSkewDetect.gray_stats_error_sum_thr_delta_white_bkg", &d->gray_stats_error_sum_thr_delta_white_bkg, 0);
  in.side("CSkewDetect.color_stats_error_sum_thr_delta_white_bkg", &d->color_stats_error_sum_thr_delta_white_bkg, 0);
  in.side("CSkewDetect.gray_stats_error_sum_thr_delta_black_bkg", &d->gray_stats_error_sum_thr_delta_black_bkg, 0);
  in.side("CSkewDetect.color_stats_error_sum_thr_delta_black_bkg", &d->color_stats_error_sum_thr_delta_black_bkg, 0);
  return in.result();
}
