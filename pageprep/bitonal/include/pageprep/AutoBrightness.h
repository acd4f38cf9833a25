// The automatic brightness of the bitonal conversion's main path: the grey
// cut for the plain pixels (those the local edge rule did not decide).
//
// How: on a sampling grid inside the working quadrilateral, three
// histograms are gathered: the grey of every plain sample (flat), of the
// plain neighbours of samples the edge rule made black (dark side; counted
// only near edges the rule left white, within 3 pixels) and of the plain
// neighbours of samples the rule left white (bright side). A cut v is
// penalised by the dark-side pixels it would turn white (grey >= v), the
// bright-side pixels it would turn black (grey <= v) and the flat pixels
// at v itself (a smoothed count: a cut inside a crowded level flips large
// areas on small grey changes). The lowest penalty within the allowed
// range wins, the middle of its plateau of equal scores. Samples inside
// pictures (by the picture mask) get their own histograms and cut.
//
// The penalty is summed in 64 bits, so very large pages with large weights
// cannot overflow it. Cost: a pass over the class image for the edge
// neighbourhood (one row mask, ORed into seven rows) and a read of the
// samples and their eight neighbours.
#pragma once

#include <cstdint>

#include "pageprep/BitonalSettings.h"
#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"

// *brightness: the cut outside pictures; *picture_brightness: the cut
// inside them, written only when a picture mask is given. Returns 0 or the
// negative code of a failed allocation (nothing written then).
int32_t estimate_auto_brightness(bitonal_settings settings, page_quad quad, image_record threshold_grey,
                                 image_record class_image, const image_record* pictures,
                                 const image_record* scanner_background, int32_t* brightness,
                                 int32_t* picture_brightness);

// Centred moving average over 2 half_width + 1 entries with rounding; the
// window shrinks symmetrically at the ends.
void smooth_histogram(const int32_t* source, int32_t* destination, int32_t count, int32_t half_width);

// The cut of one set of histograms (dark, bright and flat as gathered) with
// the settings' penalties and bounds.
int32_t brightness_cut(const bitonal_settings& settings, const int64_t dark[256], const int64_t bright[256],
                       const int32_t flat[256]);
