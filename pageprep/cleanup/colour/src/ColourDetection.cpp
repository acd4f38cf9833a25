// The colour detection module and its analysis; see ColourDetection.h.
#include "pageprep/ColourDetection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "pageprep/AttributeStore.h"
#include "pageprep/ColourClassify.h"
#include "pageprep/ColourClusters.h"
#include "pageprep/ColourLabelMap.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/LineFit.h"
#include "pageprep/ModuleEntries.h"
#include "pageprep/NumericGeometry.h"
#include "pageprep/Pipeline.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/Timing.h"
#include "pageprep/page_detect_results.h"

namespace {

using pageprep::SettingInfo;
using pageprep::SettingType;
using Row = pageprep::SettingRow<color_detect_settings>;
using pageprep::kAnyInt;
using pageprep::kLevelReach;
using pageprep::kMaxPixelsAt300;

// The largest number of clusters the colour cells can give: 32 levels per
// channel make 32768 cells, each of which is at most one cluster. A larger
// limit only sizes buffers that stay empty.
constexpr double kMaxColourClusters = 32768;
// The window (twice the radius, plus one, square) searched around every
// sampled pixel for dark print; beyond 32 pixels of the half-size page
// (a third of an inch at 200 dpi) it no longer looks at print next to the
// colour, only costs.
constexpr double kMostRejectionRadius = 32;

constexpr Row int_row(const char* key, double value, double lo, double hi, const char* meaning,
                      int32_t color_detect_settings::*field) {
  return Row{SettingInfo{key, SettingType::kInt, value, lo, hi, meaning}, field, nullptr};
}
constexpr Row bool_row(const char* key, double value, const char* meaning, int32_t color_detect_settings::*field) {
  return Row{SettingInfo{key, SettingType::kBool, value, -kAnyInt - 1, kAnyInt, meaning}, field, nullptr};
}

// Read before the rest; selects the rows of kJpegRows or kNonJpegRows.
constexpr SettingInfo kJpegFormat{"CColrDet.JpegImageFormat", SettingType::kBool, 0, -kAnyInt - 1, kAnyInt,
                                  "1: the page was JPEG-compressed (other radius and dark threshold)"};

// The settings read ahead of the format-dependent pair, in lookup order.
constexpr Row kLeadingRows[] = {
    int_row("CColrDet.Cluster_Dist.Int", 1, 1, 16, "radius in colour cells of a cluster peak",
            &color_detect_settings::cluster_distance),
    int_row("CColrDet.Max_Color_Clusters.Int", 128, 2, kMaxColourClusters, "most colour clusters kept",
            &color_detect_settings::cluster_limit),
    int_row("CColrDet.Step_Inside.Int", 75, -kMaxPixelsAt300, kMaxPixelsAt300,
            "margin left out inside the page, pixels at 300 dpi",
            &color_detect_settings::step_inside),
    int_row("CColrDet.Min_Background_Perc.Int", 50, -kLevelReach, kLevelReach,
            "share of the samples a background cluster needs, %",
            &color_detect_settings::background_share),
    int_row("CColrDet.large_color_perc.Int", 15, -kLevelReach, kLevelReach,
            "share of the samples that makes a large colour area, %",
            &color_detect_settings::large_color_share),
    int_row("CColrDet.Min_Class_Count.Int", 26, -kMaxPixelsAt300, kMaxPixelsAt300,
            "samples a colour class needs, per 300 x 300 dpi", &color_detect_settings::class_count),
};
constexpr Row kJpegRows[] = {
    int_row("CColrDet.Jpeg_Rad.Int", 5, 0, kMostRejectionRadius, "colour rejection radius of JPEG pages",
            &color_detect_settings::rejection_radius),
    int_row("CColrDet.Jpeg_Dark_Thr.Int", 80, -kLevelReach, kLevelReach,
            "grey level below which JPEG pixels count as dark",
            &color_detect_settings::dark_threshold),
};
constexpr Row kNonJpegRows[] = {
    int_row("CColrDet.Non_Jpeg_Rad.Int", 5, 0, kMostRejectionRadius, "colour rejection radius",
            &color_detect_settings::rejection_radius),
    int_row("CColrDet.Non_Jpeg_Dark_Thr.Int", 64, -kLevelReach, kLevelReach,
            "grey level below which pixels count as dark",
            &color_detect_settings::dark_threshold),
};
constexpr Row kTrailingRows[] = {
    int_row("CColrDet.Dark_Gray.Int", 64, -kLevelReach, kLevelReach, "grey level of dark neutral pixels",
            &color_detect_settings::dark_gray),
    int_row("CColrDet.Light_Gray.Int", 128, -kLevelReach, kLevelReach, "grey level of light neutral pixels",
            &color_detect_settings::light_gray),
    int_row("CColrDet.Num_Horz_Streaks.Int", 3, 0, 1000, "most horizontal streaks removed",
            &color_detect_settings::horizontal_streaks),
    int_row("CColrDet.Num_Vert_Streaks.Int", 7, 0, 1000, "most vertical streaks removed",
            &color_detect_settings::vertical_streaks),
    int_row("CColrDet.Thr_Horz_Streaks.Int", 40, -kAnyInt - 1, kAnyInt, "strength above which a row is a streak",
            &color_detect_settings::horizontal_streak_threshold),
    int_row("CColrDet.Thr_Vert_Streaks.Int", 40, -kAnyInt - 1, kAnyInt, "strength above which a column is a streak",
            &color_detect_settings::vertical_streak_threshold),
    int_row("CColrDet.Bkg_Channel_Diff_Thr.Int", 16, -kLevelReach, kLevelReach,
            "channel difference a neutral background may show",
            &color_detect_settings::channel_diff_tolerance),
    int_row("CColrDet.Bkg_Channel_Brightness_Thr.Int", 32, -kLevelReach, kLevelReach,
            "brightness tolerance of the neutral references",
            &color_detect_settings::brightness_tolerance),
    int_row("CColrDet.min_edge_strength.Int", 48, -kLevelReach, kLevelReach, "colour edge strength that counts",
            &color_detect_settings::edge_strength),
    int_row("CColrDet.max_area_thr.Int", 40, 0, 1000000, "colour area, in hundreds of blocks, that saturates the score",
            &color_detect_settings::area_limit),
    int_row("CColrDet.score_multiplier.Int", 20, 0, 10000, "block threshold factor, %",
            &color_detect_settings::score_multiplier),
    bool_row("ColorDetect.SmallObjEnable", 1, "1: small colour objects count", &color_detect_settings::small_objects),
    bool_row("ColorDetect.DropBGColorForBitonalFG", 0, "1: a coloured background alone does not make colour",
             &color_detect_settings::drop_colour_background),
};

// The aggressiveness settings and their scalers, which move the two colour
// thresholds once they are read.
struct color_threshold_scaling {
  int32_t content_aggressiveness;
  int32_t small_aggressiveness;
  double pos_large;
  double neg_large;
  double pos_small;
  double neg_small;
  double large_threshold;
  double small_threshold;
};
using ScalingRow = pageprep::SettingRow<color_threshold_scaling>;

constexpr ScalingRow aggressiveness_row(const char* key, const char* meaning,
                                        int32_t color_threshold_scaling::*field) {
  return ScalingRow{SettingInfo{key, SettingType::kInt, 128, 0, 255, meaning}, field, nullptr};
}
// A scaler moves a threshold per step of aggressiveness; beyond a thousand
// per step every page is on one side of it already.
constexpr ScalingRow scaler_row(const char* key, double value, const char* meaning,
                                double color_threshold_scaling::*field) {
  return ScalingRow{SettingInfo{key, SettingType::kDouble, value, -1000, 1000, meaning}, nullptr, field};
}
constexpr ScalingRow threshold_row(const char* key, double value, const char* meaning,
                                   double color_threshold_scaling::*field) {
  return ScalingRow{SettingInfo{key, SettingType::kDouble, value, 0, 1e6, meaning}, nullptr, field};
}

constexpr ScalingRow kScalingRows[] = {
    aggressiveness_row("ColorDetect.ContentAggressiveness", "0..255, 128 neutral: how readily a page is colour",
                       &color_threshold_scaling::content_aggressiveness),
    aggressiveness_row("ColorDetect.SmallObjAggressiveness", "0..255, 128 neutral: how readily small objects count",
                       &color_threshold_scaling::small_aggressiveness),
    scaler_row("CColrDet.Pos_Large_Color_Threshold_Scaler.Double", -15.0 / 127, "large threshold per step above 128",
               &color_threshold_scaling::pos_large),
    scaler_row("CColrDet.Neg_Large_Color_Threshold_Scaler.Double", 45.0 / 127, "large threshold per step below 128",
               &color_threshold_scaling::neg_large),
    scaler_row("CColrDet.Pos_Small_Color_Threshold_Scaler.Double", -5.5 / 127, "small threshold per step above 128",
               &color_threshold_scaling::pos_small),
    scaler_row("CColrDet.Neg_Small_Color_Threshold_Scaler.Double", 13.5 / 127, "small threshold per step below 128",
               &color_threshold_scaling::neg_small),
    threshold_row("CColrDet.Large_Color_Threshold.Double", 25.0, "score above which a page is colour",
                  &color_threshold_scaling::large_threshold),
    threshold_row("CColrDet.Small_Color_Threshold.Double", 6.6, "score above which small objects make colour",
                  &color_threshold_scaling::small_threshold),
};

}  // namespace

color_detect_settings default_color_detect_settings() {
  color_detect_settings s{};
  apply_setting_defaults<color_detect_settings>(kLeadingRows, &s);
  apply_setting_defaults<color_detect_settings>(kNonJpegRows, &s);
  apply_setting_defaults<color_detect_settings>(kTrailingRows, &s);
  color_threshold_scaling scaling{};
  apply_setting_defaults<color_threshold_scaling>(kScalingRows, &scaling);
  s.large_threshold = scaling.large_threshold;
  s.small_threshold = scaling.small_threshold;
  return s;
}

double scale_color_threshold(double threshold, int32_t a, double positive_scaler, double negative_scaler) {
  const double scaled = a >= 128 ? threshold + (a - 128) * positive_scaler : threshold + (128 - a) * negative_scaler;
  return scaled < 1.0 ? 1.0 : scaled;
}

int32_t color_output_format(int32_t choice, int32_t content) {
  if (choice == 1) return content == 3 ? 1 : 3;
  return choice == 2 ? 1 : 3;
}

void halve_quad_corners(page_quad* q) {
  for (quad_point* p : {&q->tl, &q->tr, &q->bl, &q->br}) {
    p->x *= 0.5;
    p->y *= 0.5;
  }
}

namespace {

color_cluster_stats grey_reference(double level) {
  color_cluster_stats c{};
  c.level2 = c.level1 = c.level0 = level;
  set_cluster_luminance(&c);
  return c;
}

struct grid_component {
  int32_t min_x, min_y, max_x, max_y, cells;
  double weight;
};

// Block-grid marks: a block heavy enough with colour is a candidate until
// its group takes it; a block too light, or already in a group, is settled.
constexpr uint8_t kCandidateBlock = 254;
constexpr uint8_t kSettledBlock = 255;

// How blocks form groups and which groups count.
struct block_grouping {
  int32_t column_radius;  // blocks a step may cross along a row
  int32_t row_radius;     // blocks a step may cross down a column
  int32_t min_width;      // a group at least this wide, or
  int32_t min_height;     // at least this high, counts
  int32_t min_cells;      // and has at least this many blocks
  int32_t capacity;       // most groups kept
};

// Groups candidate blocks of the grid into components reached by steps of
// at most the radii; every member becomes settled. Components with at least
// min_cells blocks and wide or high enough stay, at most capacity of them.
int32_t label_grid_components(std::vector<uint8_t>& grid, const std::vector<double>& weights, int32_t gw,
                              int32_t gh, const block_grouping& g, std::vector<grid_component>& table) {
  std::vector<int32_t> stack;
  try {
    stack.reserve(static_cast<size_t>(gw) * gh);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  for (int32_t y = 0; y < gh && static_cast<int32_t>(table.size()) < g.capacity; ++y)
    for (int32_t x = 0; x < gw && static_cast<int32_t>(table.size()) < g.capacity; ++x) {
      if (grid[size_t(y) * gw + x] != kCandidateBlock) continue;
      grid_component c{x, y, x, y, 0, 0.0};
      grid[size_t(y) * gw + x] = kSettledBlock;
      stack.assign(1, y * gw + x);
      while (!stack.empty()) {
        const int32_t at = stack.back();
        stack.pop_back();
        const int32_t cx = at % gw, cy = at / gw;
        c.min_x = std::min(c.min_x, cx);
        c.max_x = std::max(c.max_x, cx);
        c.min_y = std::min(c.min_y, cy);
        c.max_y = std::max(c.max_y, cy);
        ++c.cells;
        c.weight += weights[at];
        for (int32_t ny = std::max(cy - g.row_radius, 0); ny <= std::min(cy + g.row_radius, gh - 1); ++ny)
          for (int32_t nx = std::max(cx - g.column_radius, 0); nx <= std::min(cx + g.column_radius, gw - 1); ++nx) {
            uint8_t& cell = grid[size_t(ny) * gw + nx];
            if (cell != kCandidateBlock) continue;
            cell = kSettledBlock;
            stack.push_back(ny * gw + nx);
          }
      }
      if (c.cells >= g.min_cells &&
          (c.max_x - c.min_x + 1 >= g.min_width || c.max_y - c.min_y + 1 >= g.min_height))
        table.push_back(c);
    }
  return 0;
}

// The first label the cluster builder is asked to give a cluster.
constexpr int32_t kFirstClusterLabel = 2;
// Settings given as percentages.
constexpr int32_t kPercent = 100;
// Settings in pixels or counts are given at this resolution.
constexpr int32_t kSettingDpi = 300;
// The analysis works on a half-size page: rejection radius, page quad and
// resolution are halved with it.
constexpr int32_t kHalfSize = 2;
// The darkest-of-four reduction sharpens dark edges, so the edge threshold
// on the half-size page is a fifth above the setting.
constexpr int32_t kEdgeStrengthPercent = 120;
// The reduction also darkens neutral pixels: the neutral levels on the
// half-size page are this far below the settings.
constexpr int32_t kReductionDarkening = 12;
// A score block is about a tenth of an inch square.
constexpr int32_t kBlocksPerInch = 10;
// Without a background cluster the neutral channel tolerance is halved.
constexpr int32_t kNoBackgroundChannelPercent = 50;
// A block counts when its colour excess is above (its mean side times the
// score multiplier in percent, plus one) times this excess.
constexpr int32_t kBlockExcessUnit = 50;
// Blocks group across gaps of one block, a group of any width or height
// counts once it has three blocks, and at most a quarter as many groups as
// blocks are kept.
constexpr int32_t kGroupReach = 2;
constexpr int32_t kGroupMinExtent = 1;
constexpr int32_t kGroupMinBlocks = 3;
constexpr int32_t kGroupCapacityDivisor = 4;

// The settings turned into the half-size page's own levels.
struct analysis_levels {
  int32_t radius;         // rejection radius on the half-size page
  int32_t edge_strength;  // edge threshold after the reduction
  int32_t dark_gray;      // dark neutral level after the reduction
  int32_t light_gray;     // light neutral level after the reduction
};

analysis_levels half_size_levels(const color_detect_settings& s) {
  return {s.rejection_radius / kHalfSize, s.edge_strength * kEdgeStrengthPercent / kPercent,
          s.dark_gray - kReductionDarkening, s.light_gray - kReductionDarkening};
}

// The half-size page, the sampled span of each of its rows and the edge
// mask; owns the reduced image.
struct half_page {
  image_record work;
  int32_t w = 0, h = 0;
  int32_t gx = 0, gy = 0;  // score block size
  std::vector<int32_t> left, right;
  std::unique_ptr<uint8_t[]> mask;  // written whole by the reduction pass
  half_page() { init_image_record(&work); }
  ~half_page() { free_image_record(&work); }
  half_page(const half_page&) = delete;
  half_page& operator=(const half_page&) = delete;
};

// Allocates the half-size page and its block size. 1: the page is below
// the resolution where a block holds a pixel.
int32_t alloc_half_page(const image_record& image, half_page* p) {
  const int32_t r = alloc_image(&p->work, 24, 3, image.width / kHalfSize, image.height / kHalfSize,
                                image.x_dpi / kHalfSize, image.y_dpi / kHalfSize, image.reserved, 1);
  if (r < 0) return r;
  p->w = p->work.width;
  p->h = p->work.height;
  p->gx = p->work.x_dpi / kBlocksPerInch;
  p->gy = p->work.y_dpi / kBlocksPerInch;
  return (p->gx <= 0 || p->gy <= 0 || p->w / p->gx <= 0 || p->h / p->gy <= 0) ? 1 : 0;
}

// The page's colour clusters. Label `limit` is past every cluster: the
// cells of no cluster and the pixels rejected later carry it.
struct cluster_set {
  int32_t limit = 0;
  int32_t n = kFirstClusterLabel;  // one past the last label given
  int32_t largest = 0;             // most populated label, 0 for none
  int64_t sampled = 0;
  std::vector<color_cluster_stats> clusters;
  std::vector<int32_t> histogram, cell_labels;
};

// The row spans inside the margin of the halved quad, then the reduction,
// the edge mask and the histogram of the sampled pixels in one pass.
void reduce_inside_quad(const image_record& image, page_quad quad, const color_detect_settings& s,
                        const analysis_levels& levels, half_page* p, cluster_set* c) {
  p->left.assign(size_t(p->h), 0);
  p->right.assign(size_t(p->h), 0);
  p->mask = std::make_unique_for_overwrite<uint8_t[]>(size_t(p->w) * p->h);
  c->histogram.assign(kColorCells, 0);
  halve_quad_corners(&quad);
  const int32_t margin = s.step_inside * p->work.x_dpi / kSettingDpi;
  shrink_quad(margin, &quad);
  quad_row_extents(&quad, p->w, p->h, p->left.data(), p->right.data());
  clamp_row_extents_to_margin(p->w, p->h, margin, p->left.data(), p->right.data());
  for (int32_t y = 0; y < p->h; ++y) {
    p->left[y] = std::max(p->left[y], 0);
    p->right[y] = std::min(p->right[y], p->w);
  }
  c->sampled = reduce_mark_and_count(image, p->left.data(), p->right.data(), levels.edge_strength, &p->work,
                                     p->mask.get(), c->histogram.data());
}

int32_t cluster_page_colours(const color_detect_settings& s, cluster_set* c) {
  c->limit = std::max(s.cluster_limit, 2);
  c->cell_labels.assign(kColorCells, c->limit);
  c->clusters.assign(size_t(c->limit) + 1, color_cluster_stats{});
  return cluster_color_histogram(c->histogram.data(), s.cluster_distance, c->limit, kFirstClusterLabel, &c->largest,
                                 c->clusters.data(), c->cell_labels.data(), &c->n);
}

// A background is the largest cluster when it holds more than the share.
// Classifying a cluster settles its derived fields in place.
void find_background(cluster_set& c, const color_detect_settings& s, const color_tolerances& base,
                     color_detect_results* out) {
  const int32_t share = std::clamp(s.background_share, 0, kPercent);
  if (c.largest == 0 || int64_t{c.clusters[c.largest].count} * kPercent / c.sampled <= share) return;
  out->background_found = 1;
  int32_t confidence = 0;
  if (classify_cluster_color(&c.clusters[c.largest], base, &confidence) == kClassColour) {
    out->coloured_background = 1;
    out->background_confidence = confidence;
  } else {
    out->background_confidence = kPercent - confidence;
  }
}

// Every pixel's label, the per-cluster row and column profiles, the span of
// colour pixels of each row, and the rejection of colour next to dark or
// grey print. The label map is written whole by the fill: it starts
// uninitialised.
struct label_planes {
  std::unique_ptr<int32_t[]> label_map;
  std::vector<int32_t> row_profile, column_profile, colour_from, colour_to;
};

// The clusters whose pixels centre rejection squares: dark, or grey and
// even enough. None when there is no rejection.
std::vector<uint8_t> dark_or_grey_clusters(const cluster_set& c, const analysis_levels& levels) {
  std::vector<uint8_t> dark_or_grey(size_t(c.limit) + 1, 0);
  if (levels.radius <= 0) return dark_or_grey;
  const int32_t dark = levels.dark_gray, light = levels.light_gray;
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l) {
    const color_cluster_stats& k = c.clusters[l];
    if (k.count == 0) continue;
    dark_or_grey[l] = (k.luminance < dark && color_channel_max(k) < (dark + light) / 2) ||
                      (k.luminance < light && k.spread < (light - k.luminance) / 4);
  }
  return dark_or_grey;
}

void label_page(half_page& p, const cluster_set& c, const analysis_levels& levels, const std::vector<uint8_t>& colour,
                label_planes* planes) {
  planes->label_map = std::make_unique_for_overwrite<int32_t[]>(size_t(p.w) * p.h);
  planes->row_profile.assign(size_t(c.limit + 1) * p.h, 0);
  planes->column_profile.assign(size_t(c.limit + 1) * p.w, 0);
  planes->colour_from.resize(size_t(p.h));
  planes->colour_to.resize(size_t(p.h));
  const std::vector<uint8_t> dark_or_grey = dark_or_grey_clusters(c, levels);
  fill_colour_label_map(p.work, p.left.data(), p.right.data(),
                        {c.cell_labels.data(), c.limit, dark_or_grey.data(), colour.data()}, levels.radius,
                        p.mask.get(),
                        {planes->label_map.get(), planes->row_profile.data(), planes->column_profile.data(),
                         planes->colour_from.data(), planes->colour_to.data()});
  reject_around_dark_pixels(p.w, p.h, levels.radius, dark_or_grey.data(), c.limit, p.mask.get(),
                            planes->label_map.get());
}

// A profile entry whose streak is removed: below every count, so the row
// or column is not chosen again.
int32_t removed_streak_mark(int32_t limit, int32_t label) { return -(limit + label); }

// Removes the strongest rows of each cluster, up to the streak count, that
// are above the threshold: their pixels of the cluster and the radius
// above and below them become rejected.
void remove_row_streaks(const half_page& p, const cluster_set& c, const color_detect_settings& s, int32_t radius,
                        label_planes* planes) {
  const int32_t w = p.w, h = p.h;
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l) {
    int32_t* profile = &planes->row_profile[size_t(l) * h];
    for (int32_t k = 0; k < s.horizontal_streaks; ++k) {
      int32_t best = 0, at = -1;
      for (int32_t y = 0; y < h; ++y)
        if (profile[y] > best) best = profile[y], at = y;
      if (at < 0 || best <= s.horizontal_streak_threshold) break;
      profile[at] = removed_streak_mark(c.limit, l);
      for (int32_t x = 0; x < w; ++x) {
        if (planes->label_map[size_t(at) * w + x] != l) continue;
        for (int32_t y = std::max(at - radius, 0); y <= std::min(at + radius, h - 1); ++y)
          planes->label_map[size_t(y) * w + x] = c.limit;
      }
    }
  }
}

// A column of one cluster whose streak is removed.
struct column_streak {
  int32_t at, label;
};

// The strongest columns of each cluster, up to the streak count, that are
// above the threshold. Choosing them reads only the column profile.
std::vector<column_streak> find_column_streaks(const cluster_set& c, const color_detect_settings& s, int32_t w,
                                               label_planes* planes) {
  std::vector<column_streak> streaks;
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l) {
    int32_t* profile = &planes->column_profile[size_t(l) * w];
    for (int32_t k = 0; k < s.vertical_streaks; ++k) {
      int32_t best = -1, at = -1;
      for (int32_t x = 0; x < w; ++x)
        if (profile[x] > best) best = profile[x], at = x;
      if (at < 0 || best <= s.vertical_streak_threshold) break;
      profile[at] = removed_streak_mark(c.limit, l);
      streaks.push_back({at, l});
    }
  }
  return streaks;
}

// The same down the columns; a column's pixels are chosen by their colour
// cell, rejected ones included, and they and the radius beside them become
// rejected. The choice reads the pixels only, so every streak is removed in
// one pass down the rows instead of one pass down the page per streak.
void remove_column_streaks(const half_page& p, const cluster_set& c, const color_detect_settings& s,
                           int32_t radius, label_planes* planes) {
  const int32_t w = p.w, h = p.h;
  std::vector<column_streak> streaks = find_column_streaks(c, s, w, planes);
  if (streaks.empty()) return;
  // Along each row in column order, each column's cluster looked up once.
  std::sort(streaks.begin(), streaks.end(),
            [](const column_streak& a, const column_streak& b) { return a.at != b.at ? a.at < b.at : a.label < b.label; });
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = p.work.rows[y];
    int32_t* line = &planes->label_map[size_t(y) * w];
    int32_t looked_at = -1, own = 0;
    for (const column_streak& streak : streaks) {
      if (streak.at != looked_at) own = c.cell_labels[color_cell(row + 3 * streak.at)], looked_at = streak.at;
      if (own != streak.label) continue;
      std::fill(line + std::max(streak.at - radius, 0), line + std::min(streak.at + radius, w - 1) + 1, c.limit);
    }
  }
}

struct neutral_references {
  color_cluster_stats white, black;
};

// The brightest bright and the darkest dark cluster with enough samples,
// or grey levels set off by the brightness tolerance.
neutral_references find_references(const half_page& p, const cluster_set& c, const color_detect_settings& s,
                                   const color_tolerances& base) {
  const int32_t min_count = ((p.work.x_dpi * s.class_count) / kSettingDpi) * p.work.y_dpi / kSettingDpi;
  neutral_references ref{grey_reference(256 - s.brightness_tolerance), grey_reference(2 * s.brightness_tolerance)};
  int32_t white_at = 0, black_at = 0;
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l) {
    if (c.clusters[l].count <= min_count) continue;
    color_cluster_stats probe = c.clusters[l];
    int32_t confidence = 0;
    const int32_t cls = classify_cluster_color(&probe, base, &confidence);
    const int32_t lum = static_cast<int32_t>(probe.luminance);
    if (cls == kClassBright && (white_at == 0 || lum > static_cast<int32_t>(c.clusters[white_at].luminance)))
      white_at = l;
    if (cls == kClassDark && (black_at == 0 || lum < static_cast<int32_t>(c.clusters[black_at].luminance)))
      black_at = l;
  }
  if (white_at != 0) ref.white = c.clusters[white_at];
  if (black_at != 0) ref.black = c.clusters[black_at];
  return ref;
}

// 1 for each colour cluster; on coloured paper only those off the plane of
// background, black and white stay colour.
std::vector<uint8_t> mark_colour_clusters(cluster_set& c, const neutral_references& ref, color_tolerances t,
                                          const color_detect_results& found) {
  std::vector<uint8_t> colour(size_t(c.limit) + 1, 0);
  if (!found.background_found) t.channel_diff = t.channel_diff * kNoBackgroundChannelPercent / kPercent;
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l) {
    int32_t confidence = 0;
    colour[l] = classify_cluster_color(&c.clusters[l], t, &confidence) == kClassColour;
  }
  if (found.background_found && found.coloured_background) {
    color_plane plane{};
    // Background, black and white on one line span no triangle: the colour
    // clusters then stay as classified.
    if (build_color_plane(c.clusters[c.largest], ref.black, ref.white, &plane) == 0)
      for (int32_t l = kFirstClusterLabel; l < c.n; ++l)
        if (colour[l]) colour[l] = cluster_off_plane_excess(t, ref.black, &c.clusters[l], plane);
  }
  return colour;
}

bool has_large_colour_area(const cluster_set& c, const std::vector<uint8_t>& colour, const color_detect_settings& s) {
  for (int32_t l = kFirstClusterLabel; l < c.n; ++l)
    if (colour[l] && int64_t{c.clusters[l].count} * kPercent / c.sampled > s.large_color_share) return true;
  return false;
}

// Sums the colour excess per block, keeps the blocks above the threshold
// that form groups and scores their weight against the area limit.
int32_t score_colour_blocks(const half_page& p, const cluster_set& c, const std::vector<uint8_t>& colour,
                            const label_planes& planes, const color_detect_settings& s, color_detect_results* out) {
  const int32_t gx = p.gx, gy = p.gy, w = p.w;
  const int32_t gw = p.w / gx, gh = p.h / gy;
  const int32_t cells = gw * gh;
  std::vector<double> weights(size_t(cells), 0.0);
  std::vector<uint8_t> grid(size_t(cells), kSettledBlock);
  const int32_t area_cap = std::min(cells, s.area_limit * kPercent);
  const int32_t block_threshold = (((gx + gy) / 2) * s.score_multiplier / kPercent + 1) * kBlockExcessUnit;
  // Only the span of each row that holds colour pixels: rejection and
  // streak removal only ever take pixels out of a colour cluster.
  for (int32_t y = 0; y < gh * gy; ++y) {
    const int32_t* line = &planes.label_map[size_t(y) * w];
    double* block_row = &weights[size_t(y / gy) * gw];
    const int32_t from = std::max(p.left[y], planes.colour_from[y]);
    const int32_t to = std::min({p.right[y], gw * gx, planes.colour_to[y]});
    // Block by block, so that no pixel needs a division.
    for (int32_t block = from / gx, x = from; x < to; ++block)
      for (const int32_t block_end = std::min((block + 1) * gx, to); x < block_end; ++x) {
        const int32_t l = line[x];
        if (colour[l]) block_row[block] += c.clusters[l].excess;
      }
  }
  for (int32_t i = 0; i < cells; ++i) {
    if (weights[i] > block_threshold) {
      grid[i] = kCandidateBlock;
    } else {
      weights[i] = 0;
    }
  }
  const block_grouping grouping{kGroupReach,      kGroupReach,     kGroupMinExtent,
                                kGroupMinExtent,  kGroupMinBlocks, cells / kGroupCapacityDivisor};
  std::vector<grid_component> table;
  if (const int32_t r = label_grid_components(grid, weights, gw, gh, grouping, table); r < 0) return r;
  double sum = 0;
  for (const grid_component& g : table) sum += g.weight;
  if (area_cap > 0) out->score = 100 * std::sqrt(sum / (double(gx) * gy)) * s.area_limit / area_cap;
  return 0;
}

int32_t analyze(image_record image, page_quad quad, color_detect_settings s, color_detect_results* out) {
  if (image.x_dpi <= 0 || image.y_dpi <= 0) return -3;
  if (image.width <= 0 || image.height <= 0) return -4;
  if (int64_t{image.samples_per_pixel} * image.width > image.bytes_per_row) return -5;
  if (image.bits_per_pixel < 24) {
    out->content = 1;
    return 0;
  }
  const analysis_levels levels = half_size_levels(s);
  half_page page;
  int32_t r = alloc_half_page(image, &page);
  // Below 20 dpi a block holds no pixel: nothing to score.
  if (r != 0) return r < 0 ? r : 0;
  cluster_set clusters;
  reduce_inside_quad(image, quad, s, levels, &page, &clusters);
  if ((r = cluster_page_colours(s, &clusters)) < 0) return r;
  // Nothing sampled: no share can be taken.
  if (clusters.sampled == 0) return 0;

  const color_tolerances base{s.channel_diff_tolerance, s.dark_threshold, s.brightness_tolerance};
  find_background(clusters, s, base, out);
  // Which clusters are colour follows from the clusters alone, so a large
  // colour area settles the score before any pixel is labelled.
  const neutral_references references = find_references(page, clusters, s, base);
  const std::vector<uint8_t> colour = mark_colour_clusters(clusters, references, base, *out);
  if (has_large_colour_area(clusters, colour, s)) {
    out->score = kLargeColourScore;
    return 0;
  }
  label_planes planes;
  label_page(page, clusters, levels, colour, &planes);
  remove_row_streaks(page, clusters, s, levels.radius, &planes);
  remove_column_streaks(page, clusters, s, levels.radius, &planes);
  return score_colour_blocks(page, clusters, colour, planes, s, out);
}

}  // namespace

int32_t analyze_color_content(image_record image, page_quad quad, color_detect_settings settings,
                              color_detect_results* results) {
  *results = color_detect_results{};
  try {
    return analyze(image, quad, settings, results);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

void decide_color_content(color_detect_settings s, color_detect_results* res) {
  const double score = res->score;
  auto confidence = [score](double threshold) {
    const double d = score > threshold ? score - threshold : threshold - score;
    return static_cast<int32_t>(std::min(d * 100 / threshold, 100.0));
  };
  const bool small_on = s.small_objects == 1;
  const int32_t small_confidence = small_on ? confidence(s.small_threshold) : 0;
  const bool small_exceeded = small_on && score > s.small_threshold;
  const int32_t large_confidence = confidence(s.large_threshold);
  const bool large_exceeded = score > s.large_threshold;
  if ((res->coloured_background && s.drop_colour_background == 0) || score == kLargeColourScore) {
    res->content = 3;
    res->content_confidence = 100;
  } else if (small_exceeded) {
    res->content = 3;
    res->content_confidence = large_exceeded ? std::max(small_confidence, large_confidence) : small_confidence;
  } else if (large_exceeded) {
    res->content = 3;
    res->content_confidence = large_confidence;
  } else {
    res->content = 1;
    res->content_confidence = small_on ? std::min(small_confidence, large_confidence) : large_confidence;
  }
}

int32_t detect_page_color(image_record image, page_quad quad, color_detect_settings settings,
                          color_detect_results* results) {
  const int32_t r = analyze_color_content(image, quad, settings, results);
  if (r >= 0) decide_color_content(settings, results);
  return r;
}

namespace CColrDet {

int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled) {
  *enabled = 0;
  int32_t image_bag = kFrontImageBag;
  int32_t r = get_current_image_bag(bag, 1, &image_bag);
  if (r < 0) return r;
  int32_t on = 0, input = 2, output = 3, analyze_colour = 0;
  if ((r = get_attribute_int(image_bag, "ColorDetect.Enable", kAttributeValue, &on)) < 0) return r;
  if (on == 0) return 0;
  if ((r = get_attribute_int(image_bag, kInputFormatKey, kAttributeValue, &input)) < 0) return r;
  if (input != 1) return 0;
  if ((r = get_attribute_int(image_bag, kOutputFormatKey, kAttributeValue, &output)) < 0) return r;
  if ((r = get_attribute_int(image_bag, "Nivra.Analyze.Color.Enable", kAttributeValue, &analyze_colour)) < 0)
    return r;
  *enabled = (output == 3 && analyze_colour == 1) ? 0 : 1;
  return 0;
}

int32_t Rql_LoadSettings(int32_t image_bag, color_detect_settings* s) {
  *s = default_color_detect_settings();
  int32_t jpeg = 0;
  int32_t r = pageprep::read_int_setting(image_bag, kJpegFormat, &jpeg);
  const std::span<const Row> format_rows = jpeg == 1 ? std::span<const Row>(kJpegRows) : kNonJpegRows;
  if (jpeg == 1) apply_setting_defaults(format_rows, s);
  for (const std::span<const Row> rows :
       {std::span<const Row>(kLeadingRows), format_rows, std::span<const Row>(kTrailingRows)})
    if (r >= 0) r = pageprep::read_setting_rows(image_bag, rows, s);
  color_threshold_scaling scaling{};
  apply_setting_defaults<color_threshold_scaling>(kScalingRows, &scaling);
  if (r >= 0) r = pageprep::read_setting_rows<color_threshold_scaling>(image_bag, kScalingRows, &scaling);
  if (r < 0) return r;
  s->small_threshold = scale_color_threshold(scaling.small_threshold, scaling.small_aggressiveness, scaling.pos_small,
                                             scaling.neg_small);
  s->large_threshold = scale_color_threshold(scaling.large_threshold, scaling.content_aggressiveness,
                                             scaling.pos_large, scaling.neg_large);
  return 0;
}

void append_setting_infos(std::vector<pageprep::SettingInfo>* out) {
  out->push_back(kJpegFormat);
  for (const std::span<const Row> rows : {std::span<const Row>(kLeadingRows), std::span<const Row>(kJpegRows),
                                          std::span<const Row>(kNonJpegRows), std::span<const Row>(kTrailingRows)})
    pageprep::append_setting_infos(rows, out);
  pageprep::append_setting_infos<color_threshold_scaling>(kScalingRows, out);
}

int32_t Rql_SaveResults(int32_t image_bag, color_detect_results res) {
  if (image_bag == kJobBag) return -108;
  int32_t choice = 1;
  int32_t r = get_attribute_int(image_bag, "ColorDetect.ColorSelection.Choice", kAttributeValue, &choice);
  if (r < 0) return r;
  if ((r = put_attribute_double(image_bag, "CColrDet.Score.Double", kAttributeValue, res.score)) < 0) return r;
  const struct {
    const char* key;
    int32_t value;
  } ints[] = {
      {"CColrDet.Found_Bkg.Bool", res.background_found},
      {"ColorDetect.bColorbg", res.coloured_background},
      {"CColrDet.Color_Bkg.Bool", res.coloured_background},
      {"CColrDet.ColorContent.Int", res.content},
      {"ColorDetect.bColor", res.content == 3 ? 1 : 0},
      {kOutputFormatKey, color_output_format(choice, res.content)},
      {"ColorDetect.ConfidenceContent", res.content_confidence},
      {"ColorDetect.ConfidenceBackground", res.background_confidence},
  };
  for (const auto& k : ints)
    if ((r = put_attribute_int(image_bag, k.key, kAttributeValue, k.value)) < 0) return r;
  return 0;
}

namespace {

int32_t detect_side(int32_t bag) {
  int32_t enabled = 0;
  int32_t r = GetRqlEnableFromAttributeStore(bag, &enabled);
  if (r < 0 || enabled != 1) return r < 0 ? r : 0;
  int32_t image_bag = kFrontImageBag, side_bag = kFrontSideBag;
  if ((r = get_current_image_bag(bag, 1, &image_bag)) < 0) return r;
  color_detect_settings settings{};
  if ((r = Rql_LoadSettings(image_bag, &settings)) < 0) return r;
  image_record image;
  init_image_record(&image);
  if ((r = get_image_attribute(image_bag, kImageKey, &image)) < 0) return r;
  if (image.rows == nullptr) return 0;
  if ((r = get_current_side_bag(bag, 1, &side_bag)) < 0) return r;
  page_detect_results detection{};
  if ((r = load_page_detect_results(side_bag, 0, &detection, image)) < 0) return r;
  color_detect_results results{};
  r = detect_page_color(image, detection.page, settings, &results);
  if (r < 0) return map_module_error(r);
  return Rql_SaveResults(image_bag, results);
}

}  // namespace

int32_t Rql_ProcessProc(int32_t bag) {
  module_timing_start(bag);
  int32_t r = 0;
  try {
    r = detect_side(bag);
  } catch (...) {
    r = map_module_error(kPpNoMemory);
  }
  module_timing_stop(bag, "CColrDet.rql", 0);
  return r;
}

}  // namespace CColrDet
