// PDF files that Debian ships, against poppler's own tools run as programs:
// page sizes against pdfinfo, words against pdftotext -bbox, pages rendered
// at 100 dpi against pdftoppm. The files come with packages that the test
// command installs (cups-filters, libtasn1-doc, fonts-lmodern), so a missing
// file or a missing qpdf is a failure, not a reason to skip. A copy turned by
// qpdf --rotate=+90 checks the pages' /Rotate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "PdfFixtures.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace pdf_test;

// Runs real PDF files through the document class and through poppler's programs, then compares the
// two results within small tolerances. The fixture turns one table row into a loaded document and
// keeps its path, so that the programs read the same file. The helpers above the tests run a
// program and parse its text line by line into numbers that a test can compare. The document
// counts pages from 0 and the programs from 1, which is why page numbers shift by one between
// them.
struct RealFile {
  const char* name;
  const char* path;
  bool rotate;  // a qpdf --rotate=+90 copy
  // An upper bound: a shorter document lowers it, and the pixel test looks at the first page only.
  int pages;    // pages compared (from the first)
};

const RealFile kFiles[] = {
    {"CupsTestPage", "/usr/share/cups/data/default-testpage.pdf", false, 1},
    {"CupsTestPageTurned", "/usr/share/cups/data/default-testpage.pdf", true, 1},
    {"CupsForm", "/usr/share/cups/data/form_english.pdf", false, 1},
    {"Libtasn1Manual", "/usr/share/doc/libtasn1-doc/libtasn1.pdf", false, 4},         // pdfTeX, Letter
    {"LatinModernInfo", "/usr/share/texmf/doc/fonts/lm/lm-info.pdf", false, 4},        // xdvipdfmx, A4
};

// Makes one shell word of a path, spaces included; the text itself must hold no single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

struct Word {
  std::wstring text;
  double left, top, right, bottom;  // pixels
};

std::string Unescape(std::string text) {
  // "&amp;" has to come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;" first
  // would turn it into "<".
  const std::pair<const char*, const char*> entities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, character] : entities) {
    // The search goes on behind the character just put in, so "&amp;amp;" ends as "&amp;" and is
    // not decoded twice.
    for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
      text.replace(at, std::strlen(entity), character);
    }
  }
  return text;
}

// pdftotext -bbox: one <word> element a line, coordinates in points.
std::vector<Word> PopplerWords(const std::string& file, int page, double dpi) {
  std::string output;
  const std::string command = "pdftotext -bbox -f " + std::to_string(page) + " -l " +
                              std::to_string(page) + " " + Quote(file) + " - 2>/dev/null";
  // A failed command looks like a page without words here; the word test then fails if no page
  // gave it a word.
  if (!RunCommand(command, output)) return {};
  static const std::regex element(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">(.*)</word>)re");
  std::vector<Word> words;
  std::istringstream lines(output);
  // A point is 1/72 inch, so at 300 dpi an xMin of 72 becomes pixel 300.
  const double scale = dpi / 72.0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, element)) continue;
    words.push_back({tarn::platform::FromUtf8(Unescape(m[5])), std::stod(m[1]) * scale,
                     std::stod(m[2]) * scale, std::stod(m[3]) * scale, std::stod(m[4]) * scale});
  }
  return words;
}

// pdfinfo's page sizes in points, turned by the pages' rotation.
std::vector<std::pair<double, double>> PopplerSizes(const std::string& file, int pages) {
  std::string output;
  // The result is not checked here: a failure shows as missing sizes, whose number the caller
  // asserts.
  RunCommand("pdfinfo -f 1 -l " + std::to_string(pages) + " " + Quote(file) + " 2>/dev/null", output);
  std::vector<std::pair<double, double>> sizes;
  // Kept by page number and applied after the loop, because a page's size and rotation arrive on
  // separate lines.
  std::map<int, int> rotations;
  static const std::regex size(R"re(Page +([0-9]+) size: +([0-9.]+) x ([0-9.]+) pts)re");
  static const std::regex rot(R"re(Page +([0-9]+) rot: +([0-9]+))re");
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, size)) sizes.emplace_back(std::stod(m[2]), std::stod(m[3]));
    if (std::regex_search(line, m, rot)) rotations[std::stoi(m[1])] = std::stoi(m[2]);
  }
  for (size_t i = 0; i < sizes.size(); ++i) {
    // The output starts at page 1, so entry i is page i + 1; a page without a rotation line gets 0
    // and keeps its sides.
    const int r = rotations[int(i) + 1];
    // A quarter turn makes 612 x 792 into 792 x 612; 180 degrees leaves the sides alone.
    if (r == 90 || r == 270) std::swap(sizes[i].first, sizes[i].second);
  }
  return sizes;
}

class RealWorldTest : public ::testing::TestWithParam<RealFile> {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can rely on a loaded path.
  void SetUp() override {
    const RealFile& f = GetParam();
    ASSERT_TRUE(std::filesystem::exists(f.path)) << f.path << " is not installed (see PACKAGES in .ci/run)";
    file = f.path;
    if (f.rotate) {
      file = folder.File("turned.pdf").string();
      std::string output;
      ASSERT_TRUE(RunCommand("qpdf --rotate=+90 " + Quote(f.path) + " " + Quote(file) + " 2>&1", output))
          << "qpdf failed: " << output;
    }
    document->LoadPDFDoc(tarn::platform::FromUtf8(file));
  }

  // Declared before the document, so it is destroyed after the document's reference has been
  // released.
  tarn::testing::TempFolder folder;
  std::string file;
  DocumentRef document;
};

TEST_P(RealWorldTest, PageSizesAreThePointsAtTheResolution) {
  const int pages = std::min(GetParam().pages, document->GetPageCount());
  const auto sizes = PopplerSizes(file, pages);
  ASSERT_EQ(int(sizes.size()), pages);
  for (int p = 0; p < pages; ++p) {
    int width = 0, height = 0;
    document->GetPageDimensions(p, width, height);
    // 612 points make 2550 pixels at 300 dpi and 792 make 3300; the one pixel allowed covers
    // rounding of fractional sizes.
    EXPECT_NEAR(width, sizes[p].first * 300 / 72, 1) << p;
    EXPECT_NEAR(height, sizes[p].second * 300 / 72, 1) << p;
  }
}

TEST_P(RealWorldTest, WordsAgreeWithPdftotext) {
  const int pages = std::min(GetParam().pages, document->GetPageCount());
  size_t theirs = 0, sameText = 0, sameBox = 0;
  for (int p = 0; p < pages; ++p) {
    Words ours;
    document->ExtractText(p, L"", ours.items);
    const std::vector<Word> expected = PopplerWords(file, p + 1, 300);
    theirs += expected.size();
    // Matched in order; a word of theirs is looked for a few words ahead.
    size_t next = 0;
    for (const Tarn::PDFWord* word : ours.items) {
      // With next at 3, entries 3 to 10 are tried; a match at 5 moves next to 6 and gives up 3 and
      // 4. Without a match next stays, so an extra word of ours does not shift the following ones.
      for (size_t k = next; k < expected.size() && k < next + 8; ++k) {
        if (expected[k].text != word->GetText()) continue;
        ++sameText;
        const Word& e = expected[k];
        // Adds 1 only when all four edges are within 2 pixels.
        sameBox += std::fabs(word->GetLeft() - e.left) <= 2 && std::fabs(word->GetTop() - e.top) <= 2 &&
                   std::fabs(word->GetRight() - e.right) <= 2 && std::fabs(word->GetBottom() - e.bottom) <= 2;
        next = k + 1;
        break;
      }
    }
  }
  ASSERT_GT(theirs, 0u);
  const double textShare = double(sameText) / double(theirs);
  // Measured against the words whose text matched, so a missing word lowers only the text share.
  const double boxShare = sameText == 0 ? 0 : double(sameBox) / double(sameText);
  RecordProperty("words", std::to_string(theirs));
  RecordProperty("text_agreement", std::to_string(textShare));
  RecordProperty("box_agreement", std::to_string(boxShare));
  std::printf("%s: %zu words, texts agree %.4f, boxes within 2 px %.4f\n", GetParam().name, theirs,
              textShare, boxShare);
  // Of 1000 words from pdftotext at least 980 must be found; extra words of ours do not count
  // against the share.
  EXPECT_GE(textShare, 0.98);
  EXPECT_GE(boxShare, 0.98);
}

TEST_P(RealWorldTest, PageAt100DpiMatchesPdftoppm) {
  Tarn::Image* image = document->GetImage(0, 100, 100);
  const std::string prefix = (folder.path() / "reference").string();
  std::string output;
  // With -singlefile the output is named prefix.png, without a page number, which is the name
  // loaded below.
  ASSERT_TRUE(RunCommand("pdftoppm -r 100 -f 1 -l 1 -singlefile -png " + Quote(file) + " " +
                             Quote(prefix) + " 2>&1", output));
  Tarn::Image* reference = Tarn::Image::Create();
  reference->Load(tarn::platform::FromUtf8(prefix + ".png"));
  // pdftoppm rounds a side up, the page size rounds to the nearest pixel:
  // the sides may differ by one; the common part is compared.
  ASSERT_NEAR(image->GetImageWidth(), reference->GetImageWidth(), 1);
  ASSERT_NEAR(image->GetImageHeight(), reference->GetImageHeight(), 1);
  const uint32_t width = std::min(image->GetImageWidth(), reference->GetImageWidth());
  const uint32_t height = std::min(image->GetImageHeight(), reference->GetImageHeight());
  int64_t differing = 0;
  // The cast comes before the product, so the multiplication is done in 64 bits.
  const int64_t total = int64_t(width) * height;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Any difference in the pixel value counts in full, however slight.
      differing += image->GetPixel(int32_t(x), int32_t(y)) != reference->GetPixel(int32_t(x), int32_t(y));
    }
  }
  const double share = double(differing) / double(total);
  RecordProperty("differing_pixels", std::to_string(share));
  std::printf("%s: %.5f of the pixels differ from pdftoppm\n", GetParam().name, share);
  // A Letter page at 100 dpi has 850 x 1100 = 935000 pixels, of which 9350 may differ.
  EXPECT_LE(share, 0.01);
  image->Release();
  reference->Release();
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, RealWorldTest, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
