// The whole road of the forms preprocessing on one form, as the forms tools
// run it: lines and fields are detected on the blank form, the method takes
// them (with the label words a recogniser reported) as its global infos, a
// zone covering the page collects them, and the method cleans filled-in
// copies. Used by the quality test and the cleaning program beside it.
#pragma once

#include <string>
#include <vector>

#include "tarn/BackgroundDeletion.h"
#include "tarn/AutoFormsPreprocessing.h"
#include "tarn/Image.h"

namespace tarn::autoforms {

// Line detection settings for forms at 200-600 dpi: runs from 1 mm, lines
// from 2.5 mm (comb teeth and check-box sides are that short), up to 1.5 mm
// thick.
void SetFormLineSettings(Tarn::LinesDetection& lines);

// The label boxes of a "left top width height" text, one a line.
std::vector<Tarn::BDRect> ReadLabelBoxes(const std::string& path);

// A new method (one reference for the caller) holding one page-wide zone
// with what the blank form prints: its lines and fields, and the label words.
Tarn::AutoFormsPreprocessing* MethodForBlankForm(Tarn::Image* blank, const std::vector<Tarn::BDRect>& labels);

// A new image (the caller releases it): `filled` cleaned with what the
// blank form prints.
Tarn::Image* CleanForm(Tarn::Image* blank, Tarn::Image* filled, const std::vector<Tarn::BDRect>& labels);

// Shares of pixels: of the form's own ink (blank, not under the filling)
// the part gone from `cleaned`, and of the filling the part still there.
struct CleaningFigures {
  double formInkRemoved = 0.0;
  double fillInkKept = 0.0;
};
CleaningFigures Measure(const Tarn::Image* blank, const Tarn::Image* fill, const Tarn::Image* cleaned);

}  // namespace tarn::autoforms
