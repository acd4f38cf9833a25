// A sheet that does not lie flat casts a shadow along some of its sides, and
// the gray and colour side search then traces the outer border of the shadow
// instead of the paper's edge. remove_shadows revisits the edge points of the
// sides switched on (Remove_Shadows_Left/Right/Top/Bottom): from each point
// it walks a limited distance into the page measuring the window medians,
// moves the point to where the median jumps most (the end of the shadow),
// smooths single outliers, moves the side line to the outermost moved point
// and pulls the points that are not well inside into the band between the
// four side lines. A degenerate quadrilateral (a vertical top side or a
// horizontal left side, or corners that are not numbers) leaves every point
// where it was.
#pragma once

#include <cstdint>

#include "pageprep/BackgroundStats.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

// Settings in pixels. 0, or -1 without memory (points unchanged). Images of
// other than 8 or 24 bits per pixel are left alone.
int32_t remove_shadows(const page_detect_settings& settings, const image_record& image,
                       const bkg_channel_stats& stats, const page_quad& quad, page_edge_state* edges);
// The jump limit for the background's gray level g.
int32_t shadow_jump_limit(int32_t shadow_diff, int32_t g);
// x into [aL y + cL, aL y + cR], then y into [aT x + cT, aT x + cB].
void clamp_point_to_band(fit_point* point, double aT, double aL, double cL, double cR, double cT, double cB);
