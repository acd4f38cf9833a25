// Generated A4 pages for the tests that run the detector on whole pages:
// a form of printed labels on ruled lines with hand-written fill-ins, and a
// printed paragraph. Printed text is rendered with FreeType from a machine
// font, hand print either from a handwriting font or from the digits of the
// opencv-doc digits image, scaled up to a written size. Every page keeps its
// truth: which pixels are hand ink and which machine ink, and the boxes of
// the fill-ins. Rendering is deterministic for a seed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pageprep/image_record.h"

namespace handprint_test {

struct Box {
  int32_t left, top, right, bottom;  // inclusive
};

struct FormPage {
  int32_t width = 0, height = 0, dpi = 300;
  // One byte per pixel: 0 background, 1 machine ink, 2 hand ink, 3 a form line.
  std::vector<uint8_t> kind;
  std::vector<Box> handBoxes;  // one per fill-in
  int64_t handInk = 0, machineInk = 0;
  int HandPercent() const {
    return handInk + machineInk == 0 ? 0 : static_cast<int>(handInk * 100 / (handInk + machineInk));
  }
  bool Ink(int32_t x, int32_t y) const { return kind[size_t(y) * size_t(width) + size_t(x)] != 0; }
};

struct FormStyle {
  std::string machineFont;  // a TrueType file
  std::string handFont;     // a TrueType file; empty: the opencv-doc digits
  std::string digitsImage;  // the digits PNG (used when handFont is empty, and for number fields)
  double machinePoints = 11.0;
  double handPoints = 18.0;
  int fields = 10;
  int paragraphLines = 8;
  uint32_t seed = 1;
  // Digits only from the cells the models were not trained on (every tenth
  // cell of the digits image).
  bool heldOutDigits = false;
};

// The Debian files: Liberation Sans / Serif, DKG handwriting, femkeklaver
// and the opencv-doc digits.
std::string DebianFont(const std::string& name);
std::string DigitsImage();

// Throws std::runtime_error when a font or the digits image cannot be read.
FormPage MakeFormPage(const FormStyle& style);

// Half an A4 sheet (the top half) of running text set in one font at the
// given size and resolution, every ink pixel of the kind given (1 machine,
// 2 hand). Throws std::runtime_error when the font cannot be read.
FormPage MakeTextPage(const std::string& font, double points, int dpi, uint8_t kind);

// The page as 1-bit rows whose set bits are white (the detector's form),
// bytes per row rounded up to 4.
std::vector<uint8_t> DetectorRows(const FormPage& page, int32_t& bytesPerRow);

// The page as the detector takes it: its rows and the image record that
// points into them (valid while the DetectorPage lives and is not moved).
struct DetectorPage {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  image_record record{};
  explicit DetectorPage(const FormPage& page);
  DetectorPage(const DetectorPage&) = delete;
  DetectorPage& operator=(const DetectorPage&) = delete;
};

}  // namespace handprint_test
