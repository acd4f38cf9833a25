// The sheet's edges on a light backing, where they are plainly there, for
// the deskew that keeps the whole scan.
//
// A scan on a light backing is straightened by its text and kept whole
// (ScanBacking.h), so a rim of backing stays around the sheet; a shadow the
// sheet casts along an edge turns into a dashed line in the bitonal page.
// Where the sheet's edge is plain the result is cut to it, else the scan's
// own border stays.
//
// Per side of the scan, across a band of at most an inch and a quarter from
// the border, every fourth line across the middle four fifths of the side is
// followed inward to where its level (three pixels averaged) first crosses
// the middle between the backing (the level at the border) and the paper
// (the level at the band's end, both medians over the lines). A side is
// plain when backing and paper differ by kLeastSheetStep levels or more,
// at least four fifths of the lines cross, the crossings lie on one line at
// the page's angle within two pixels, and no ink (a level below 128)
// lies between the border and that line. The cut is the crossings' median
// position in the straightened page, two pixels inside it (the blurred
// edge itself goes too). Cost: every fourth line of the band per side, and
// one pass over the band for the ink.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"

inline constexpr int32_t kLeastSheetStep = 8;  // levels between backing and paper

// The straightened page's rows and columns to keep (first .. last, both
// included) when the deskew turns `scan` by skew.angle about use_page.tl
// into a rot_width x rot_height page; a side not plainly found keeps the
// page's own edge.
struct sheet_cut {
  int32_t left = 0, top = 0, right = -1, bottom = -1;
};

sheet_cut find_sheet_cut(const image_record& scan, const page_skew_result& skew, const page_quad& use_page);

// The page cut to `cut` into *out (allocated here); 0, or the allocation's
// negative result. A cut that is the whole page, or leaves less than half
// of it either way, copies nothing and answers 1.
int32_t apply_sheet_cut(const image_record& page, const sheet_cut& cut, image_record* out);
