// The edge diagnostics picture of the gray and colour side search: a colour
// copy of the page with what a pass found drawn over it, written as a
// 24-bit bitmap. Yellow dotted lines are the offset margins; blue the
// tetragon of the preliminary side lines, its diagonals, corners and
// centre; edge points are magenta in the best fit group, green with tag 2,
// red with any other tag of 0 or more (or below -200, points hidden by the
// small-tab removal); green the regularised quadrilateral.
//
// The side search writes it, and the stretched page beside it, only when
// the attribute "CSkewDetect.write_edge_diagnostics.Bool" of the image bag
// is 1 (default 0), to C:\Qordel\tetragon_edges.bmp and
// C:\Qordel\stretched.bmp through the platform's path mapping; a file that
// cannot be written is ignored there.
#pragma once

#include <cstdint>

#include "pageprep/PageGeometryTypes.h"
#include "pageprep/image_record.h"
#include "pageprep/page_detect_results.h"
#include "pageprep/page_detect_settings.h"

inline constexpr const char* kEdgeDiagnosticsKey = "CSkewDetect.write_edge_diagnostics.Bool";
inline constexpr const char* kTetragonEdgesPath = "C:\\Qordel\\tetragon_edges.bmp";
inline constexpr const char* kStretchedPagePath = "C:\\Qordel\\stretched.bmp";

// Draws and writes the picture (settings: offsets in pixels; image: 1, 8,
// 24 or 32 bits). 0 when written; -1 without memory (nothing written);
// else the writer's negative result (-2 when the file cannot be created).
int32_t draw_edge_diagnostics(const char* path, const page_detect_settings& settings, const image_record& image,
                              const page_edge_state& edges, quad_point centre, const quad_point A[4],
                              const quad_point B[4]);

// The switch of the calling thread: the page detection module turns it on
// when the image bag of a side it works on asks for it, and off when the
// module is done; outside the module it is off.
int32_t load_edge_diagnostics_switch(int32_t image_bag);  // 0, or the store's negative result
bool edge_diagnostics_enabled();
void set_edge_diagnostics(bool on);
struct edge_diagnostics_scope {
  edge_diagnostics_scope() = default;
  edge_diagnostics_scope(const edge_diagnostics_scope&) = delete;
  edge_diagnostics_scope& operator=(const edge_diagnostics_scope&) = delete;
  ~edge_diagnostics_scope() { set_edge_diagnostics(false); }
};

// The colour drawing copy of the page (4 bytes a pixel; rows of
// ((p x 4 + 31) / 32) x 32 bytes for 1 and 8 bits, p = max(width, row bytes
// / samples); other depths keep their samples and row bytes). 0 or -1.
int32_t make_diagnostics_canvas(const image_record& image, image_record* canvas);
