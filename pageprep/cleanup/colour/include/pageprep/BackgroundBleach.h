// The background bleach module: flattens the paper of a grey or colour page
// to one colour a background cluster (optionally white or a chosen colour)
// while print and pictures keep their pixels.
//
// The page's colours inside the processed page quadrilateral are grouped
// into at most ten clusters by the same peak clustering as the colour
// detection; large, not dark clusters are background. Background clusters
// whose pixels keep touching are merged into one mean colour, clusters a
// little brighter or darker than a background colour join it, an optional
// shading step adds one bright tinted cluster, the background may be snapped,
// and every pixel of a background cluster is repainted with its cluster's
// colour. Cost: one histogram pass, the clustering's two 66^3 cubes, one
// label image of a byte a pixel and one repaint pass; the page itself is
// changed only by the repaint, after every allocation succeeded.
//
// The near-white test of the snap to white works in double arithmetic (its
// slope is a fraction below 1).
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/SettingsTable.h"
#include "pageprep/image_record.h"

struct bleach_settings {
  int32_t rotation;
  int32_t cluster_distance;
  int32_t background_share;
  int32_t brightness_tolerance;  // B
  int32_t darkness_tolerance;    // D
  int32_t channel_tolerance;     // C
  uint8_t white_threshold;
  uint8_t light_grey_threshold;
  uint8_t channel_difference;
  int32_t shading_removal;
  int32_t fixed_snap;
  int32_t snap_to_white;
  uint8_t snap_grey, snap_red, snap_green, snap_blue;
  int32_t co_occurrence_threshold;
};

struct bleach_cluster {
  double level2, level1, level0;
  int32_t count;
};

inline constexpr int32_t kBleachClusters = 10;

// The five aggressiveness-scaled values: value + trunc(scaler x (a - 128)),
// at least 0.
int32_t scale_bleach_value(int32_t value, double scaler, int32_t aggressiveness);
int32_t is_near_white(uint8_t r, uint8_t g, uint8_t b, uint8_t white, uint8_t light_grey, uint8_t channel_diff);

// The refinement steps over the ten clusters.
struct bleach_state {
  bleach_cluster clusters[kBleachClusters];
  int32_t counts[kBleachClusters];
  int32_t flags[kBleachClusters];
  int64_t total;
  int32_t largest;
  int32_t flag_count;
  int32_t highest_flagged;
};
// labels: width x height cluster labels (255 none); left/right: row extents.
void merge_touching_background_clusters(const uint8_t* labels, int32_t width, int32_t height, const int32_t* left,
                                        const int32_t* right, int32_t threshold, bleach_state* state);
void absorb_near_background_clusters(const bleach_settings& settings, bleach_state* state);
void remove_background_shading(int32_t shading, bleach_state* state);
void snap_background_color(const bleach_settings& settings, int32_t samples, bleach_state* state);

int32_t bleach_page(bleach_settings settings, page_quad quad, image_record* image);

namespace CBleach {
int32_t GetRqlEnableFromAttributeStore(int32_t bag, int32_t* enabled);
int32_t Rql_LoadSettings(int32_t image_bag, bleach_settings* settings, int32_t colour);
// Every key the background bleach reads, for the list of known settings.
void append_setting_infos(std::vector<pageprep::SettingInfo>* out);
}  // namespace CBleach
