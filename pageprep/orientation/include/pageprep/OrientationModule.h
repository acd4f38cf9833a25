// The orientation stage CAOrient of the page pipeline.
//
// It runs after the bitonal conversion and before the quarter-turn module
// CRotate, which turns each side by "DetectOrientation.Found.Front" /
// "DetectOrientation.Found.back". It reads each side's 1-bit image
// ("CAOrient.Image.Image" when the bitonal conversion left one there because
// the page output is not bitonal, else "Image"), changes no image, and
// writes per side the quarter turns found and the confidence into the job
// bag. A duplex sheet is decided in the first call of the page, both sides
// together so that an unsure side can borrow the other side's answer; the
// done flags "CAOrient.Processing_Done.Bool" of both image bags make the
// other side's call do nothing.
#pragma once

#include <cstdint>

namespace CAOrient {

int32_t Rql_ProcessProc(int32_t bag);

// Stores the side's confidence as "AutoOrientation.Confidence.Front" /
// ".Back" and its orientation as "DetectOrientation.Found.Front" /
// "DetectOrientation.Found.back" into `bag`. 0 or the negative put result.
int32_t Rql_SaveResults(int32_t bag, int32_t orientation, int32_t confidence, int32_t is_front);

}  // namespace CAOrient
