// The tetragon stretch: moves the picture and the traced side points from
// the tetragon of a pass's preliminary side lines (A) onto its regularised
// quadrilateral (B), in two separable passes with linear interpolation: each
// row between the left and right side lines, then each column between the
// top and bottom side lines. The lines are extended beyond the corners, so
// the whole picture is stretched.
//
// Quadrilaterals are the corners TL, TR, BL, BR. The output receives pixel
// bytes only, through its row pointers (at least the source's height rows
// of width x samples bytes); a position outside the source (or not a
// finite number) leaves the copy's, or the output's, pixel as it was, so
// the output's last row and the first columns of a shift keep what they
// held. The points of the four side lists move by the same two maps.
//
// The output may be the source itself. The rows pass runs just ahead of the
// columns pass into a band of rows as deep as the quadrilaterals lie apart
// (a few rows for a regularised tetragon; a whole page only when they lie
// far apart), so the page is not copied.
//
// A degenerate quadrilateral (a side whose two corners share a row or a
// column, or a corner that is not a finite number) is not stretched:
// picture and points stay as they were and the call returns 0. A row or
// column where the side lines have a zero span keeps its pixels, and a
// point whose mapped position is not a finite number keeps its position.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"

// 0; -1 when the band of rows cannot be allocated (then nothing is written).
int32_t stretch_tetragon(const image_record& image, const quad_point A[4], const quad_point B[4],
                         image_record* output, page_edge_state* edges);
