// Orientation evidence from the connected components of a 1-bit page.
//
// A component is asked only when it looks like a character: the size,
// aspect, ink-share, elongation-angle and crossing-count filters of the
// settings (sizes scaled from 200 dpi by the page's x resolution) reject the
// rest cheaply. An accepted component is drawn into a white scratch image
// and rendered into a 20 x 20 grey patch (centred in a 24 x 24 field, turned
// a quarter clockwise); the shared feature model turns each of the 3 x 3
// overlapping 12 x 12 windows into 16 features; every enabled script model
// scores the four orientations ("URDL", in the quarter turns that the
// rotation module applies), averaged over Num_Act_To_Avg quarter-turned
// evaluations re-aligned to the first; a model whose best score leads the
// next by its confidence threshold casts one vote.
//
// Components are visited in a spread order (index t x 997 mod n, 991 when n
// is a multiple of 997) so that a pass that stops early has sampled the
// whole page. Cost per accepted component: nine feature-model runs and
// Num_Act_To_Avg classifier runs per evaluated model.
#pragma once

#include <cstdint>

#include "pageprep/OrientationModels.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/RunLists.h"
#include "pageprep/image_record.h"

inline constexpr int32_t kPatchSize = 20;
inline constexpr int32_t kFieldSize = 24;
inline constexpr int32_t kPatchOrigin = 2;
inline constexpr int32_t kVoteRows = kOrientationModelSlots;

// Result codes of the classification.
inline constexpr int32_t kOrientOk = 0;
inline constexpr int32_t kOrientNoMemory = -1;
inline constexpr int32_t kOrientShortRows = -2;
inline constexpr int32_t kOrientBadSpeed = -3;

struct orientation_votes {
  int32_t votes[kVoteRows][4];
  int32_t counts[kVoteRows];
};

// Work arrays of one classification call, sized for the page and the
// loaded models (allocate_orientation_buffers / free_orientation_buffers).
struct orientation_buffers {
  int16_t* work = nullptr;
  int16_t* scratch = nullptr;
  int16_t* row_counters = nullptr;     // image height
  int16_t* column_counters = nullptr;  // image width
};
int32_t allocate_orientation_buffers(image_record image, orientation_buffers* buffers);
void free_orientation_buffers(orientation_buffers* buffers);

// Step of the visiting order for n components.
int32_t component_visiting_step(int32_t n);

// 1 when the component passes every filter (then *complex is its
// complex-script flag), 0 when it is skipped, negative on a failure of the
// crossing counts.
int32_t component_passes_filters(const orientation_settings& settings, image_record image,
                                 const component_record& component, const orientation_buffers& buffers,
                                 int32_t* complex);

// Renders the ink of the box (x0..x1, y0..y1 inclusive) of a 1-bit image
// into the 24 x 24 field (zeroed first): the 20 x 20 patch at row and column
// 2 shows the box turned a quarter clockwise, scaled by its larger side.
void render_component_patch(image_record image, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            uint8_t field[kFieldSize * kFieldSize]);

// The 144 window features of a field (slot 0 on the nine windows).
void field_window_features(const uint8_t field[kFieldSize * kFieldSize], const orientation_buffers& buffers,
                           int16_t features[kFeatureInputs]);

// Fills scores[s][k] for every enabled model slot in use (with complex_only,
// only slots whose user value is set); other rows are 0.
int32_t score_component_patch(const uint8_t field[kFieldSize * kFieldSize], const orientation_settings& settings,
                              int32_t complex_only, double scores[kVoteRows][4], const orientation_buffers& buffers);

// Value k of the result is value (j + k) mod 4 of the input.
void rotate_score_quad(double values[4], int32_t j);

// First maximum as *best; returns it minus the largest other value.
double best_score_margin(const double* values, int32_t count, int32_t* best);

// Whitens whole bytes x0 / 8 .. x1 / 8 of rows y0..y1.
void whiten_byte_box(image_record* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One component's votes into `votes` (scratch: a white image of the page's
// format, white again on return).
int32_t vote_component_orientation(const orientation_settings& settings, image_record* scratch,
                                   const component_record& component, int32_t complex, orientation_votes* votes,
                                   const orientation_buffers& buffers);

// The bitonal conversion's text measure: marks in black in `text_mask` the
// black components of `image` (listed in `components`) that a model takes
// for text, until Min_Acceptance_Count are found; *text_count says how many.
int32_t measure_text_components(image_record image, orientation_settings settings, component_list components,
                                int32_t* text_count, image_record* text_mask);

// Loads the built-in models on first use and every enabled user model not
// loaded yet: 0, -1 or -4.
int32_t load_orientation_models(const orientation_settings& settings);
