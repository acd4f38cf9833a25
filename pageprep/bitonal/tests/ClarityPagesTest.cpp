// The clarity pass and the dithered pictures on rendered text pages (the
// orientation stage's test pages, drawn by its training material's script
// into a folder of this test): faint one- to three-pixel specks at several
// densities are mostly dropped while the text stays, a clean page and a
// dot-matrix page keep the first result, the text mask of a real page holds
// the text test's components, and photographs pasted at known boxes come
// out dithered along the tone curve of the halftone density.
#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

#include "BitonalTestPages.h"
#include "PbmPage.h"
#include "pageprep/BitonalPaths.h"
#include "pageprep/ImageComponents.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OrientationSettings.h"
#include "pageprep/PagePrepKit.h"
#include "pageprep/PictureDither.h"
#include "pageprep/TextMask.h"

namespace {

using namespace bitonal_test;

// Runs the whole conversion on rendered text pages and judges the result by measured shares, not
// stored images. The fixture makes the page files when they are missing and reads two one-bit
// pages as the truth. Tests derive a grey or colour page from that truth, convert it with one
// setting off and then on, and compare both outputs with each other and with the truth. Since
// specks, dots and photo boxes are placed by the test itself, it knows where to look for them.
const std::string kFolder = CLARITY_TEST_FOLDER;

class ClarityPages : public ::testing::Test {
 protected:
  // Several test processes may render at once: the script renames every
  // finished page into place and writes latin_200 last.
  static void SetUpTestSuite() {
    if (!std::filesystem::exists(kFolder + "/latin_200.pbm")) {
      const std::string command = std::string("/usr/bin/python3 ") + CLARITY_PAGE_SCRIPT + " " + kFolder;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // The photographs come from a script of their own, so they need their own marker file; finding
    // this one stops the script from running again.
    if (!std::filesystem::exists(kFolder + "/chelsea.ppm")) {
      const std::string command = std::string("/usr/bin/python3 ") + PHOTO_PAGE_SCRIPT + " " + kFolder;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  // Gives back the placeholder rows before the record is filled from the file. The images are read
  // again for every test, and the Page destructors free them afterwards.
  void SetUp() override {
    free_image_record(truth.get());
    free_image_record(truth200.get());
    ASSERT_TRUE(orientation_tool::read_pbm(kFolder + "/latin_300.pbm", 300, truth.get()));
    ASSERT_TRUE(orientation_tool::read_pbm(kFolder + "/latin_200.pbm", 200, truth200.get()));
  }
  // Page has no default constructor, so the members start as one-pixel pages until SetUp loads the
  // real ones.
  Page truth{1, 1, 1};
  Page truth200{1, 1, 1};
};

// The top left corner and the side length of a square.
struct Speck {
  int32_t x, y, size;
};

// A deterministic generator (a 32-bit linear congruential sequence).
struct Draw {
  uint32_t state;
  int32_t below(int32_t n) {
    state = state * 1664525u + 1013904223u;
    return static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(n));
  }
};

// The grey page of the truth: ink 50 on paper 215 with softened edges
// (3 x 3 mean), and specks of level 150..190, one per `area` pixels, away
// from the text.
void grey_page(const image_record& truth, int32_t area, Page* grey, std::vector<Speck>* specks) {
  const int32_t w = truth.width, h = truth.height;
  // A separate copy of the sharp levels, so that the averaging below reads unsoftened neighbours
  // and does not depend on the order in which pixels are written.
  std::vector<int32_t> ink(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) ink[static_cast<size_t>(y) * w + x] = white_at(truth, x, y) ? 215 : 50;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Counts the neighbours really used, since the window is cut at the page border: a corner
      // pixel averages 4 values, an edge pixel 6. Inside the page, a paper pixel beside a straight
      // ink edge has 3 ink and 6 paper values and becomes (150 + 1290) / 9 = 160.
      int32_t sum = 0, n = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          sum += ink[static_cast<size_t>(yy) * w + xx];
          ++n;
        }
      set_sample(**grey, x, y, 0, static_cast<uint8_t>(sum / n));
    }
  // An area of 0 asks for a clean page, and leaving here also avoids the division by it below.
  if (area <= 0) return;
  // Seeded from the area alone, so a repeated run draws the same sequence for a page of the same
  // size.
  Draw draw{static_cast<uint32_t>(area) * 7919u};
  // This is the number of attempts. Those that fall too near the text are dropped, so the list of
  // specks can be shorter.
  const int32_t count = w * h / area;
  for (int32_t k = 0; k < count; ++k) {
    // The ranges keep the search below inside the page without a bounds test. The left edge is 8
    // to w - 13, so with size 3 and a margin of 4 the search runs from 4 at the least to w - 7 at
    // the most. Width and height must exceed 20.
    const Speck s{8 + draw.below(w - 20), 8 + draw.below(h - 20), 1 + draw.below(3)};
    bool clear = true;
    // The square plus 4 pixels on each side must be white in the truth. Only the text is looked
    // at, so two specks may touch or overlap.
    for (int32_t y = s.y - 4; y < s.y + s.size + 4 && clear; ++y)
      for (int32_t x = s.x - 4; x < s.x + s.size + 4 && clear; ++x) clear = white_at(truth, x, y);
    if (!clear) continue;
    // Gives 150 to 190. Specks are drawn after the softening and keep hard edges.
    const uint8_t level = static_cast<uint8_t>(150 + draw.below(41));
    for (int32_t y = s.y; y < s.y + s.size; ++y)
      for (int32_t x = s.x; x < s.x + s.size; ++x) set_sample(**grey, x, y, 0, level);
    specks->push_back(s);
  }
}

// The main path with automatic contrast and brightness, clarity on or off.
void convert(const image_record& grey, int32_t clarity, Page* out, int32_t* contrast) {
  bitonal_settings s = default_bitonal_settings();
  s.adv_clarity = clarity;
  *contrast = -1;
  int32_t brightness = -1;
  const page_quad quad = whole_image_quad(grey.width, grey.height);
  ASSERT_EQ(convert_to_bitonal_main(s, quad, default_orientation_settings(), contrast, &brightness, grey, nullptr,
                                    nullptr, out->get()),
            0);
}

// One black pixel is enough for a speck to count, and a speck counts once however many of its
// pixels survive.
int32_t visible_specks(const image_record& out, const std::vector<Speck>& specks) {
  int32_t n = 0;
  for (const Speck& s : specks) {
    bool black = false;
    for (int32_t y = s.y; y < s.y + s.size; ++y)
      for (int32_t x = s.x; x < s.x + s.size; ++x) black |= !white_at(out, x, y);
    n += black;
  }
  return n;
}

// Share of the truth's ink that came out white.
double text_loss(const image_record& truth, const image_record& out) {
  int64_t ink = 0, lost = 0;
  for (int32_t y = 0; y < truth.height; ++y)
    for (int32_t x = 0; x < truth.width; ++x)
      if (!white_at(truth, x, y)) {
        ++ink;
        lost += white_at(out, x, y);
      }
  return static_cast<double>(lost) / static_cast<double>(ink);
}

// Takes its size from the first image, so the second must be at least as large. Comparing pixels
// and not row bytes leaves unused bits at the end of a row out of it.
bool same_pixels(const image_record& a, const image_record& b) {
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      if (white_at(a, x, y) != white_at(b, x, y)) return false;
  return true;
}

TEST_F(ClarityPages, SpecksAreHalvedAndTheTextStays) {
  for (Page* page : {&truth, &truth200}) {
    const image_record& t = **page;
    for (int32_t area : {900, 400, 200}) {
      Page grey(8, t.width, t.height, 0, t.x_dpi);
      std::vector<Speck> specks;
      // Both conversions below get this one grey page, so a difference between them comes from the
      // clarity setting.
      grey_page(t, area, &grey, &specks);
      Page plain(1, t.width, t.height), clear(1, t.width, t.height);
      int32_t plain_contrast = 0, clear_contrast = 0;
      convert(*grey, 0, &plain, &plain_contrast);
      convert(*grey, 1, &clear, &clear_contrast);
      const int32_t before = visible_specks(*plain, specks), after = visible_specks(*clear, specks);
      const double loss_plain = text_loss(t, *plain), loss_clear = text_loss(t, *clear);
      std::printf("%d dpi, one speck per %d pixels: %zu specks, %d visible plain, %d with clarity; contrast %d -> %d; "
                  "text loss %.4f plain, %.4f with clarity\n",
                  t.x_dpi, area, specks.size(), before, after, plain_contrast, clear_contrast, loss_plain, loss_clear);
      // Without specks in the plain result the next check would hold as 0 <= 0 and prove nothing.
      EXPECT_GT(before, 0);
      // Half in whole numbers: 101 visible specks allow at most 50 with clarity.
      EXPECT_LE(2 * after, before) << t.x_dpi << " dpi, " << area;
      // The allowance of the default cleanup level: 10 percent.
      EXPECT_LE(loss_clear, 0.10) << t.x_dpi << " dpi, " << area;
    }
  }
}

TEST_F(ClarityPages, CleanAndDotMatrixPagesKeepTheFirstResult) {
  for (bool dotted : {false, true}) {
    const image_record& t = *truth;
    Page grey(8, t.width, t.height, 0, 300);
    std::vector<Speck> none;
    if (dotted) {
      // Dot-matrix print at 300 dpi: characters of 5 x 7 dots (2 x 2 pixels
      // on a 4-pixel pitch), 12.5 characters an inch, 6 lines an inch.
      fill_image(grey.get(), 215);
      // The seed is fixed, so the pattern of dots is the same on each run.
      Draw draw{12345u};
      // A character covers 18 x 26 pixels: the last dot starts at 16 or 24 and is 2 wide. In a
      // cell of 24 x 50 this leaves gaps of 6 and 24 pixels, so characters and lines stay apart.
      // The loop limits keep the last dots on the page.
      for (int32_t top = 60; top + 40 < t.height; top += 50)
        for (int32_t left = 60; left + 24 < t.width - 60; left += 24) {
          if (draw.below(100) < 15) continue;  // a space
          for (int32_t row = 0; row < 7; ++row)
            for (int32_t col = 0; col < 5; ++col)
              if (draw.below(100) < 45)
                for (int32_t k = 0; k < 4; ++k) set_sample(*grey, left + 4 * col + k % 2, top + 4 * row + k / 2, 0, 50);
        }
    } else {
      grey_page(t, 0, &grey, &none);
    }
    Page plain(1, t.width, t.height), clear(1, t.width, t.height);
    int32_t plain_contrast = 0, clear_contrast = 0;
    convert(*grey, 0, &plain, &plain_contrast);
    convert(*grey, 1, &clear, &clear_contrast);
    // The returned contrast is compared as well as the pixels, because two different contrasts can
    // happen to give the same bitmap.
    EXPECT_EQ(plain_contrast, clear_contrast) << dotted;
    EXPECT_TRUE(same_pixels(*plain, *clear)) << dotted;
  }
}

TEST_F(ClarityPages, TextTestStopsAtItsAcceptanceCount) {
  // Five components accepted, and five is enough for the settings given.
  bitonal_settings s = default_bitonal_settings();
  // Two settings structures carry a count for the text test, and both are lowered so that neither
  // asks for more than five.
  s.num_text_comp = 5;
  orientation_settings o = default_orientation_settings();
  o.Min_Comp_Count = 5;
  // Starts fully black, which in a mask means text. Paper left unwritten would therefore fail the
  // pixel check at the end.
  Page mask(1, truth->width, truth->height, 0, 300);
  ASSERT_EQ(measure_text_mask(*truth, s, o, 14, mask.get()), 0);
  ImageComponents parts;
  ASSERT_EQ(parts.build(*mask, true, 1), 0);
  EXPECT_EQ(parts.count(), 5);
  // With the acceptance count too high for the page's first half, the text
  // lines give the mask: most of the text is in it.
  o.Min_Comp_Count = 30;
  ASSERT_EQ(measure_text_mask(*truth, s, o, 14, mask.get()), 0);
  // More than 80 percent of the truth's ink must be in the mask, written without a division.
  EXPECT_GT(black_count(*mask) * 10, black_count(*truth) * 8);
  // The mask may hold text pixels but no others: where it is black, the truth must be black too.
  // Together with the count above this bounds the mask from both sides.
  for (int32_t y = 0; y < truth->height; ++y)
    for (int32_t x = 0; x < truth->width; ++x)
      if (!white_at(*mask, x, y)) {
        // A fatal check, so a bad mask reports its first wrong pixel and not thousands of them.
        ASSERT_FALSE(white_at(*truth, x, y));
      }
}

TEST_F(ClarityPages, ClarityKeyWorksThroughTheLibrary) {
  const image_record& t = *truth;
  Page grey(8, t.width, t.height, 0, 300);
  std::vector<Speck> specks;
  grey_page(t, 400, &grey, &specks);
  // Indexed by the clarity value itself, so position 0 is the run without the pass and position 1
  // the run with it.
  int32_t visible[2] = {};
  for (int32_t clarity : {0, 1}) {
    // Each run has its own start and shutdown of the library, so the second does not build on the
    // state of the first.
    init_page_prep_kit(nullptr);
    // The settings travel as text inside the operation string, so this covers the way from the key
    // to the pass, which the tests that fill bitonal_settings directly leave out.
    const std::string ops = std::string("_DoBinarization_ ") +
                            "_LoadSettingsFile_<PropertyName=\"intelligent_contrast_enabled\" Value=\"1\"> "
                            "_LoadSettingsFile_<PropertyName=\"intelligent_brightness_enabled\" Value=\"1\"> "
                            "_LoadSettingsFile_<PropertyName=\"CBinarize.Do_Adv_Clarity.Bool\" Value=\"" +
                            std::to_string(clarity) + "\">";
    // A bare record and not a Page, because the library allocates this image. It is given back
    // through the library's own release call, before the shutdown.
    image_record out;
    init_image_record(&out);
    char messages[256] = "";
    ASSERT_EQ(page_prep_kit(ops.c_str(), messages, sizeof messages, grey.get(), &out, nullptr, nullptr, nullptr,
                            nullptr),
              0);
    // Must hold before the next lines, which read the rows as one bit per pixel.
    ASSERT_EQ(out.bits_per_pixel, 1);
    visible[clarity] = visible_specks(out, specks);
    EXPECT_LE(text_loss(t, out), 0.10);
    release_page_prep_kit_image(&out);
    shutdown_page_prep_kit();
  }
  EXPECT_GT(visible[0], 0);
  EXPECT_LE(2 * visible[1], visible[0]);
}

// A binary PGM or PPM photograph (PPM samples blue, green, red).
bool read_photo(const std::string& path, int32_t* w, int32_t* h, int32_t* channels, std::vector<uint8_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int32_t maxval = 0;
  in >> magic >> *w >> *h >> maxval;
  // Takes exactly one character, the blank that ends the header. Skipping white space in general
  // could swallow first pixels whose values look like blanks.
  in.get();
  *channels = magic == "P6" ? 3 : 1;
  // Checked before the sizes are used for the buffer, so a broken header does not lead to a wrong
  // allocation. The single channel assumed above for an unknown type is rejected here as well.
  if (!in || (magic != "P5" && magic != "P6") || maxval != 255 || *w <= 0 || *h <= 0) return false;
  pixels->resize(static_cast<size_t>(*w) * *h * *channels);
  // A file that ends early sets the stream's fail state, and the function then returns false.
  in.read(reinterpret_cast<char*>(pixels->data()), static_cast<std::streamsize>(pixels->size()));
  return static_cast<bool>(in);
}

TEST_F(ClarityPages, PhotographsComeOutDitheredAlongTheDensityCurve) {
  struct Photo {
    const char* name;
    int32_t x0, y0;
  };
  const Photo photos[] = {{"camera.pgm", 300, 200}, {"astronaut.ppm", 900, 500}, {"coffee.ppm", 100, 350},
                          {"chelsea.ppm", 1000, 150}};
  for (Page* text : {&truth, &truth200}) {
    const image_record& t = **text;
    for (const Photo& p : photos) {
      int32_t pw = 0, ph = 0, channels = 0;
      std::vector<uint8_t> pixels;
      ASSERT_TRUE(read_photo(kFolder + "/" + p.name, &pw, &ph, &channels, &pixels)) << p.name;
      // The photo at its box, shrunk to fit the page when it is larger.
      const int32_t bw = std::min(pw, t.width - p.x0 - 8), bh = std::min(ph, t.height - p.y0 - 8);
      // Also catches a box that starts beyond a smaller page, where the room is negative, before
      // the sizes are used for the buffer.
      if (bw < 64 || bh < 64) continue;
      const int32_t bits = channels == 3 ? 24 : 8;
      Page page(bits, t.width, t.height, 0, t.x_dpi);
      Page mask(1, t.width, t.height, 0xFF, t.x_dpi);
      std::vector<uint8_t> weighted(static_cast<size_t>(bw) * bh);
      for (int32_t y = 0; y < t.height; ++y)
        for (int32_t x = 0; x < t.width; ++x) {
          const bool inside = x >= p.x0 && x < p.x0 + bw && y >= p.y0 && y < p.y0 + bh;
          for (int32_t k = 0; k < channels; ++k) {
            uint8_t v = white_at(t, x, y) ? 215 : 50;
            if (inside) {
              // Picks the nearest earlier source pixel by integer scaling. With 512 photo rows in
              // a box of 400, row 200 takes row 256 and the last row, 399, takes row 510. An
              // unshrunk photo is copied one to one.
              v = pixels[(static_cast<size_t>((y - p.y0) * ph / bh) * pw + (x - p.x0) * pw / bw) * channels + k];
            }
            set_sample(*page, x, y, k, v);
          }
          if (inside) {
            // Black in this mask marks the picture area; the rest of the page stays white.
            set_white(*mask, x, y, false);
            const uint8_t* px = &pixels[(static_cast<size_t>((y - p.y0) * ph / bh) * pw + (x - p.x0) * pw / bw) * channels];
            // The grey value that the dither is expected to work from. The weights 2, 11 and 3 for
            // blue, green and red add up to 16, so the shift by 4 keeps the range: 255 in all
            // three gives 255.
            weighted[static_cast<size_t>(y - p.y0) * bw + (x - p.x0)] =
                channels == 3 ? static_cast<uint8_t>((2 * px[0] + 11 * px[1] + 3 * px[2]) >> 4) : px[0];
          }
        }
      for (int32_t density : {30, 70}) {
        bitonal_settings s = default_bitonal_settings();
        s.halftone_lightness = 100 - density;
        // Holds the settings by reference and changes the halftone switch alone, so the two calls
        // below differ in nothing else.
        auto convert_page = [&](int32_t halftone, Page* out) {
          s.halftone_enable = halftone;
          int32_t contrast = -1, brightness = -1;
          ASSERT_EQ(convert_to_bitonal_main(s, whole_image_quad(t.width, t.height), default_orientation_settings(),
                                            &contrast, &brightness, *page, mask.get(), nullptr, out->get()),
                    0);
        };
        Page plain(1, t.width, t.height), dithered(1, t.width, t.height);
        convert_page(0, &plain);
        convert_page(1, &dithered);
        // Outside the photo the page is the plain conversion.
        bool outside_same = true;
        for (int32_t y = 0; y < t.height && outside_same; ++y)
          for (int32_t x = 0; x < t.width; ++x)
            if (!(x >= p.x0 && x < p.x0 + bw && y >= p.y0 && y < p.y0 + bh))
              outside_same &= white_at(*plain, x, y) == white_at(*dithered, x, y);
        EXPECT_TRUE(outside_same) << p.name;
        // 16 x 16 blocks: black share against the tone curve of the density.
        uint8_t curve[256];
        // Runs the tone adjustment on a one-pixel page for each grey level and so turns it into a
        // table. The test therefore checks that the dither follows this curve, not that the curve
        // itself is right.
        for (int32_t v = 0; v < 256; ++v) {
          Page one(8, 1, 1, static_cast<uint8_t>(v));
          adjust_picture_tone(s.halftone_lightness, s.dither_neutral, one.get(), nullptr);
          curve[v] = sample(*one, 0, 0);
        }
        std::vector<double> got, want;
        int32_t mixed = 0;
        // Whole blocks only; the strip left over at the right and bottom is not measured.
        for (int32_t by = 0; by + 16 <= bh; by += 16)
          for (int32_t bx = 0; bx + 16 <= bw; bx += 16) {
            double black = 0, expected = 0;
            for (int32_t y = by; y < by + 16; ++y)
              for (int32_t x = bx; x < bx + 16; ++x) {
                black += !white_at(*dithered, p.x0 + x, p.y0 + y);
                // The share of black that the level should produce: a curve value of 51 gives 1 -
                // 0.2 = 0.8, and 255 gives none.
                expected += 1.0 - curve[weighted[static_cast<size_t>(y) * bw + x]] / 255.0;
              }
            got.push_back(black / 256);
            want.push_back(expected / 256);
            // A block counts as mixed when it holds both black and white.
            mixed += black > 0 && black < 256;
          }
        const double n = static_cast<double>(got.size());
        double mg = 0, mw = 0, diff = 0;
        // Dividing by n while adding makes these sums the two means and the mean absolute
        // difference directly.
        for (size_t i = 0; i < got.size(); ++i) mg += got[i] / n, mw += want[i] / n, diff += std::fabs(got[i] - want[i]) / n;
        double sgw = 0, sgg = 0, sww = 0;
        for (size_t i = 0; i < got.size(); ++i) {
          sgw += (got[i] - mg) * (want[i] - mw);
          sgg += (got[i] - mg) * (got[i] - mg);
          sww += (want[i] - mw) * (want[i] - mw);
        }
        // The usual correlation coefficient of measured and expected shares. It needs some
        // variation between the blocks on both sides, or the divisor is 0.
        const double correlation = sgw / std::sqrt(sgg * sww);
        std::printf("%d dpi %s density %d: %d of %zu blocks mixed, correlation %.4f, mean difference %.4f\n", t.x_dpi,
                    p.name, density, mixed, got.size(), correlation, diff);
        // More than half of the blocks must mix black and white, which tells dithering from a
        // plain threshold that leaves large areas solid.
        EXPECT_GT(2 * mixed, static_cast<int32_t>(got.size())) << p.name;
        EXPECT_GE(correlation, 0.97) << p.name << " " << density;
        // The correlation ignores a constant shift or a change of scale, so a picture that is
        // evenly too dark could still reach 0.97. This limit on the mean difference catches that
        // case.
        EXPECT_LE(diff, 0.06) << p.name << " " << density;
      }
    }
  }
}

}  // namespace
