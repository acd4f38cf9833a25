/*
 * Renders synthetic pages in memory and converts them to the 1-bit rows the detector reads. Text
 * from FreeType and digit cells from a PNG are thresholded and written through Canvas, which
 * stores one kind byte per pixel, so the picture and its truth are the same array. The page makers
 * set the page size before drawing and count hand and machine ink once everything is drawn.
 * DetectorPage then packs any non-zero kind as black and builds the image record over its own
 * buffers.
 */
#include "FormPages.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

#include <png.h>

namespace handprint_test {
namespace {

// The values stored in FormPage::kind. Lines are ink to the detector but enter neither ink total.
constexpr uint8_t kMachine = 1, kHand = 2, kLine = 3;

const char* const kLabels[] = {"Surname:", "First name:", "Street:", "City:", "Postcode:", "Phone:",
                               "Date of birth:", "Account:", "Amount:", "Signature:", "Employer:", "Country:"};
const char* const kFillIns[] = {"Miller", "Anna Maria", "Hill Road 17", "Leeds", "LS2 9JT", "0113 496 0",
                                "12 May 1984", "40 22 19 77", "215.50", "A. Miller", "Brown & Co", "England"};
const char* const kParagraph[] = {
    "Please fill in every field in block letters and sign the form at the bottom of the page.",
    "Forms that are not complete will be returned to the sender without further notice.",
    "The data you give is kept for the purpose of this application only and is not passed on.",
    "Payments are made to the account named above within ten working days of approval.",
    "Keep a copy of this form for your own records; it may be asked for at a later date.",
    "For questions call the number on the back of your card between nine and five o'clock.",
    "Signatures must be in ink; copies, faxes and scans of signed forms are not accepted.",
    "Thank you for choosing our service. We look forward to working with you next year.",
    "All amounts are given in pounds sterling and include the taxes that apply to them."};

// Holds a reference, so the page must outlive the canvas and have its size and kind buffer set
// before the first Set.
class Canvas {
 public:
  Canvas(FormPage& page) : page_(page) {}
  // Clips to the page and lets the first kind drawn keep the pixel. A hand stroke that crosses an
  // earlier ruled line therefore stays a line there, and no pixel is counted twice.
  void Set(int32_t x, int32_t y, uint8_t kind) {
    if (x < 0 || y < 0 || x >= page_.width || y >= page_.height) return;
    uint8_t& k = page_.kind[size_t(y) * size_t(page_.width) + size_t(x)];
    if (k == 0) k = kind;
  }
  void Fill(int32_t x0, int32_t y0, int32_t w, int32_t h, uint8_t kind) {
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x) Set(x, y, kind);
  }

 private:
  FormPage& page_;
};

// Must be declared before the fonts made from it: FT_Done_FreeType also releases the library's
// faces, so each Font has to be destroyed first.
struct Library {
  FT_Library library = nullptr;
  Library() {
    if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType");
  }
  ~Library() { FT_Done_FreeType(library); }
};

class Font {
 public:
  Font(FT_Library library, const std::string& path, double points, int dpi) {
    if (FT_New_Face(library, path.c_str(), 0, &face_) != 0) throw std::runtime_error("font " + path);
    // Sizes are in 1/64 point, so 11 pt is passed as 704; the width of 0 means the same as the
    // height.
    FT_Set_Char_Size(face_, 0, FT_F26Dot6(points * 64), FT_UInt(dpi), FT_UInt(dpi));
  }
  ~Font() { FT_Done_Face(face_); }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  // Draws the text with its baseline at y; returns the box drawn (left >
  // right when nothing was inked) and advances x.
  Box Draw(Canvas& canvas, int32_t& x, int32_t y, const std::string& text, uint8_t kind, double slant = 0.0) {
    // An inverted box: the first inked pixel replaces all four sides, and with no ink left stays
    // greater than right.
    Box box{1 << 30, 1 << 30, -1, -1};
    for (unsigned char c : text) {
      // A character that fails to load is skipped without advancing x.
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      for (unsigned int r = 0; r < g->bitmap.rows; ++r)
        for (unsigned int col = 0; col < g->bitmap.width; ++col) {
          if (g->bitmap.buffer[r * size_t(g->bitmap.pitch) + col] < 128) continue;
          // bitmap_top is the height of the bitmap's first row above the baseline, while page rows
          // grow downwards.
          const int32_t py = y - g->bitmap_top + int32_t(r);
          // Shears about the baseline: with a slant of 0.05, a pixel 40 rows above it moves 2
          // columns to the right.
          const int32_t px = x + g->bitmap_left + int32_t(col) + int32_t(slant * (y - py));
          // The box grows even where Set clips, so it describes the text as laid out, not only the
          // part on the page.
          canvas.Set(px, py, kind);
          box.left = std::min(box.left, px);
          box.right = std::max(box.right, px);
          box.top = std::min(box.top, py);
          box.bottom = std::max(box.bottom, py);
        }
      // The advance is in 1/64 pixel; the shift drops the fraction for each glyph.
      x += int32_t(g->advance.x >> 6);
    }
    return box;
  }

 private:
  FT_Face face_ = nullptr;
};

// The digits image: 2000 x 1000 grey, 20 x 20 cells, 5 rows per digit, ink
// bright on dark.
struct Digits {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> grey;
  explicit Digits(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) throw std::runtime_error("digits " + path);
    // Has to be set before PNG_IMAGE_SIZE, which works out the buffer size from the format: here
    // one byte per pixel.
    image.format = PNG_FORMAT_GRAY;
    grey.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) throw std::runtime_error("digits");
    width = int32_t(image.width);
    height = int32_t(image.height);
  }
  // Draws sample `sample` (0-499) of `digit`, scaled, its top at y.
  Box Draw(Canvas& canvas, int32_t x, int32_t y, int digit, int sample, int scale, uint8_t kind) const {
    // Each digit has five rows of 100 cells. Sample 237 of digit 4 is column 37, row 4 * 5 + 2 =
    // 22, so its cell starts at (740, 440).
    const int32_t cellX = (sample % 100) * 20;
    const int32_t cellY = (digit * 5 + sample / 100) * 20;
    Box box{1 << 30, 1 << 30, -1, -1};
    for (int32_t r = 0; r < 20 * scale; ++r)
      for (int32_t c = 0; c < 20 * scale; ++c) {
        // Bilinear enough: the nearest source pixel of the scaled cell.
        const int32_t sx = cellX + c / scale, sy = cellY + r / scale;
        if (sx >= width || sy >= height || grey[size_t(sy) * size_t(width) + size_t(sx)] < 128) continue;
        canvas.Set(x + c, y + r, kind);
        box.left = std::min(box.left, x + c);
        box.right = std::max(box.right, x + c);
        box.top = std::min(box.top, y + r);
        box.bottom = std::max(box.bottom, y + r);
      }
    return box;
  }
};

void Grow(Box& into, const Box& b) {
  if (b.left > b.right) return;
  into.left = std::min(into.left, b.left);
  into.top = std::min(into.top, b.top);
  into.right = std::max(into.right, b.right);
  into.bottom = std::max(into.bottom, b.bottom);
}

}  // namespace

// A name not listed comes back unchanged, so a font path can be passed as well.
std::string DebianFont(const std::string& name) {
  if (name == "LiberationSans") return "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
  if (name == "LiberationSerif") return "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
  if (name == "dkg") return "/usr/share/fonts/truetype/fifthhorseman/dkg.ttf";
  if (name == "femkeklaver") return "/usr/share/fonts/truetype/femkeklaver/femkeklaver.ttf";
  return name;
}

std::string DigitsImage() { return "/usr/share/doc/opencv-doc/examples/data/digits.png"; }

// Lays out one form from top to bottom: title, frame, fields, paragraph. The size is A4 at the
// default 300 dpi of FormPage, and the positions are fixed pixel counts for that size. With 10
// fields the frame ends at row 2700, and 8 paragraph lines have baselines from 2850 to 3340,
// inside the 3508 rows.
FormPage MakeFormPage(const FormStyle& style) {
  FormPage page;
  page.width = 2480;
  page.height = 3508;
  page.kind.assign(size_t(page.width) * size_t(page.height), 0);
  Canvas canvas(page);
  // All jitter and sample choices come from this one generator, so adding or removing a draw
  // changes everything placed after it for the same seed.
  std::mt19937 random(style.seed);
  Library library;
  Font machine(library.library, style.machineFont, style.machinePoints, page.dpi);
  Font title(library.library, style.machineFont, style.machinePoints * 1.6, page.dpi);
  std::unique_ptr<Font> hand;
  if (!style.handFont.empty()) hand = std::make_unique<Font>(library.library, style.handFont, style.handPoints, page.dpi);
  // Loaded even when a hand font is given, because number fields still use it.
  const Digits digits(style.digitsImage.empty() ? DigitsImage() : style.digitsImage);

  int32_t x = 180;
  title.Draw(canvas, x, 260, "Application form", kMachine);
  // A frame around the fields.
  const int32_t frameTop = 340, rowHeight = 230;
  const int32_t frameBottom = frameTop + 60 + style.fields * rowHeight;
  canvas.Fill(140, frameTop, 2200, 5, kLine);
  canvas.Fill(140, frameBottom, 2200, 5, kLine);
  canvas.Fill(140, frameTop, 5, frameBottom - frameTop + 5, kLine);
  canvas.Fill(2335, frameTop, 5, frameBottom - frameTop + 5, kLine);
  std::uniform_int_distribution<int> jitter(-12, 12);
  std::uniform_int_distribution<int> anySample(0, 499);
  // For held-out digits the sample is rounded down to a multiple of ten, 237 to 230, which leaves
  // 50 samples per digit.
  auto sample = [&](std::mt19937& r) { return style.heldOutDigits ? anySample(r) / 10 * 10 : anySample(r); };
  for (int f = 0; f < style.fields; ++f) {
    const int field = int((f + style.seed) % std::size(kLabels));
    const int32_t base = frameTop + 60 + f * rowHeight + 120;
    x = 200;
    machine.Draw(canvas, x, base, kLabels[field], kMachine);
    canvas.Fill(760, base + 30, 1500, 4, kLine);
    Box fill{1 << 30, 1 << 30, -1, -1};
    // Labels and fill-ins share an index only while seed / 3 is a multiple of 12; other seeds pair
    // them differently.
    const std::string text = kFillIns[(field + style.seed / 3) % std::size(kFillIns)];
    const bool numbers = hand == nullptr || (f % 4 == 3);
    if (numbers) {
      int32_t dx = 800 + jitter(random);
      for (char c : text) {
        if (c >= '0' && c <= '9') {
          Grow(fill, digits.Draw(canvas, dx, base - 75 + jitter(random) / 3, c - '0', sample(random), 4, kHand));
          // The step of 56 to 68 is less than the 80 pixel cell, so neighbouring cells overlap;
          // this is harmless because Draw writes only ink, not the cell's background.
          dx += 62 + jitter(random) / 2;
        } else {
          dx += 40;
        }
      }
      // "Leeds" has no digits and 5 letters, so 5 % 7 + 2 = 7 digits are written, 0 to 6.
      if (fill.left > fill.right) {  // a field without digits: write its length
        for (size_t i = 0; i < text.size() % 7 + 2; ++i, dx += 64)
          Grow(fill, digits.Draw(canvas, dx, base - 75, int(i % 10), sample(random), 4, kHand));
      }
    } else {
      int32_t hx = 800 + jitter(random);
      Grow(fill, hand->Draw(canvas, hx, base - 8 + jitter(random) / 3, text, kHand, 0.05 * jitter(random) / 12));
    }
    // Only fill-ins that left ink get a box, so an empty inverted box never enters the list.
    if (fill.left <= fill.right) page.handBoxes.push_back(fill);
  }
  int32_t y = frameBottom + 150;
  for (int l = 0; l < style.paragraphLines; ++l, y += 70) {
    x = 180;
    machine.Draw(canvas, x, y, kParagraph[(l + style.seed) % std::size(kParagraph)], kMachine);
  }
  for (uint8_t k : page.kind) {
    page.handInk += k == kHand;
    page.machineInk += k == kMachine;
  }
  return page;
}

FormPage MakeTextPage(const std::string& font, double points, int dpi, uint8_t kind) {
  FormPage page;
  page.dpi = dpi;
  page.width = dpi * 827 / 100;   // 8.27 inches
  page.height = dpi * 585 / 100;  // half of 11.69 inches
  page.kind.assign(size_t(page.width) * size_t(page.height), 0);
  Canvas canvas(page);
  Library library;
  Font face(library.library, font, points, dpi);
  std::vector<std::string> words;
  for (const char* sentence : kParagraph)
    for (const char* p = sentence; *p;) {
      const char* end = p;
      while (*end && *end != ' ') ++end;
      words.emplace_back(p, end);
      p = *end ? end + 1 : end;
    }
  // Words whose advance would pass the right margin start the next line.
  FormPage nowhere;  // a canvas of no pixels: drawing into it only advances
  Canvas measure(nowhere);
  const int32_t margin = dpi / 2, lineHeight = int32_t(points * dpi / 72 * 1.4);
  // Kept outside the line loop so the text runs on from line to line, starting again after the
  // last word.
  size_t w = 0;
  for (int32_t y = margin + lineHeight; y < page.height - margin; y += lineHeight) {
    int32_t x = margin;
    for (;; w = (w + 1) % words.size()) {
      const std::string word = (x > margin ? " " : "") + words[w];
      int32_t end = x;
      face.Draw(measure, end, y, word, kind);
      // Leaving here skips the increment of w, so the same word opens the next line. A word too
      // wide for a whole line is still drawn when it comes first; otherwise it would block every
      // later line.
      if (end > page.width - margin && x > margin) break;
      face.Draw(canvas, x, y, word, kind);
    }
  }
  for (uint8_t k : page.kind) {
    page.handInk += k == kHand;
    page.machineInk += k == kMachine;
  }
  return page;
}

std::vector<uint8_t> DetectorRows(const FormPage& page, int32_t& bytesPerRow) {
  // Whole bytes first, then a multiple of 4: a width of 2480 needs 310 bytes and gets 312.
  bytesPerRow = ((page.width + 7) / 8 + 3) / 4 * 4;
  // Starting from all ones makes the background and the padding bits white; ink only clears bits.
  std::vector<uint8_t> rows(size_t(bytesPerRow) * size_t(page.height), 0xFF);
  // The leftmost pixel is the highest bit: x = 10 clears 0x20 in byte 1.
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (page.Ink(x, y)) rows[size_t(y) * size_t(bytesPerRow) + size_t(x / 8)] &= uint8_t(~(0x80u >> (x % 8)));
  return rows;
}

// The row pointers point into pixels and the record into rows, so both vectors must keep their
// size once this has run.
DetectorPage::DetectorPage(const FormPage& page) {
  int32_t bytesPerRow = 0;
  pixels = DetectorRows(page, bytesPerRow);
  rows.resize(size_t(page.height));
  for (int32_t y = 0; y < page.height; ++y) rows[size_t(y)] = pixels.data() + size_t(y) * size_t(bytesPerRow);
  record = {nullptr, rows.data(), page.width, page.height, bytesPerRow, 1, 1, page.dpi, page.dpi, 0};
}

}  // namespace handprint_test
