// Set-up of the page-detection result record: the defaults of a side on
// which nothing was detected (the page fills the whole image, no skew), the
// clearing and release of the edge lists, and the processed page corners:
// where the corners found in the scan lie after the deskew, relabelled into
// reading order when the deskew brings another corner to the top left.
#pragma once

#include <cstdint>
#include <vector>

#include "pageprep/SettingsTable.h"
#include "pageprep/page_detect_results.h"

// Skew result and quad of an image on which nothing was detected: valid 1,
// angles and shifts 0, rotated size = image size, confidences 100, support
// 0, max_index -1, deskew_type 2; the quad (and its least-squares corners)
// the image corners, found 0.
void init_page_detect_results(image_record image, page_skew_result* skew, page_quad* quad);
// All counts 0, all pointers null; frees nothing.
void init_page_edge_lists(page_edge_state* edges);
// Frees the four side arrays and the three column arrays, then clears.
void free_page_edge_lists(page_edge_state* edges);
// The found quad mapped into the image that deskewing with `skew` produces
// (deskew_type 1 through the two-shear map), its labels brought back into
// reading order.
void deskewed_page_corners(int32_t rot_width, page_skew_result skew, page_quad quad, page_quad* out);

// The keys of the stored page-detection record (and the switch that makes
// the stages use a stored one), for the list of known settings: a host or
// an operator may hand a record over as settings items.
void append_page_detect_result_infos(std::vector<pageprep::SettingInfo>* out);

namespace detail {
// The labelling step of deskewed_page_corners on an already mapped quad:
// keeps it whole, or writes only the relabelled corners into *out.
void relabel_mapped_quad(const page_quad& mapped, page_quad* out);
}  // namespace detail
