// Document operations: loading, page sizes, rotation codes, images, drawing
// into a device context, fixed-point conversion and the library's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "PdfFixtures.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/platform/Gdi.h"
#include "tarn/testing/TempFolder.h"

namespace {

using namespace pdf_test;
using Tarn::PDFDocumentException;
using Tarn::PdfRotationType;

// Releases an image at the end of the scope.
struct ImageRef {
  // Takes over the reference that GetImage returns. The struct stays copyable, so a copy would
  // release the same image a second time; keep each one as a single local.
  Tarn::Image* image;
  ~ImageRef() {
    // A failed ASSERT_NE on the pointer leaves the test by return, and the destructor still runs
    // then, with a null image.
    if (image != nullptr) image->Release();
  }
  Tarn::Image* operator->() const { return image; }
};

// Every test gets its own folder, three-page file and document. Nothing is loaded at construction,
// so a test can put a fault script in place before it calls Load. The member order matters: file
// is written into folder, so folder has to be built first.
class PDFDocumentTest : public ::testing::Test {
 protected:
  tarn::testing::TempFolder folder;
  // Letter, a black bar across the top, and A5 landscape by its /Rotate.
  std::filesystem::path file = WritePdf(folder.File("doc.pdf"),
                                        {Page{612, 792, 0, {{72, 700, 24, "Hello world"}}},
                                         Page{420, 595, 90, {{50, 500, 12, "Turned"}}},
                                         Page{612, 792, 0, {}}});
  // Declared last and therefore destroyed first, while the folder holding its file still exists.
  DocumentRef document;

  void Load() { document->LoadPDFDoc(Wide(file)); }
};

// Expected sizes are points / 72 * dpi: 612 x 792 points at 300 dpi give 2550 x 3300 pixels, at
// 100 dpi 850 x 1100. The two quarter turns swap the sides; a half turn keeps them.
TEST_F(PDFDocumentTest, PageSizesFollowResolutionAndRotationCode) {
  Load();
  ASSERT_EQ(document->GetPageCount(), 3);
  struct Case {
    PdfRotationType code;
    float dpi;
    int width, height;
  };
  const Case cases[] = {
      {Tarn::PRT_None, 300, 2550, 3300},          {Tarn::PRT_Clockwise, 300, 3300, 2550},
      {Tarn::PRT_Counterclockwise, 300, 3300, 2550}, {Tarn::PRT_UpsideDown, 300, 2550, 3300},
      {Tarn::PRT_NotDetermined, 300, 2550, 3300}, {Tarn::PRT_None, 100, 850, 1100},
      {PdfRotationType(7), 300, 2550, 3300},  // no rotation code: not turned
  };
  for (const Case& c : cases) {
    // The document is shared by all cases and AddRotation appends. Without clearing, page 0 would
    // keep the code of the first case.
    document->ClearRotations();
    document->AddRotation(c.code);
    document->SetXResolution(c.dpi);
    document->SetYResolution(c.dpi);
    int width = 0, height = 0;
    document->GetPageDimensions(0, width, height);
    EXPECT_EQ(width, c.width) << c.code << " " << c.dpi;
    EXPECT_EQ(height, c.height) << c.code << " " << c.dpi;
  }
  // A page whose /Rotate turns it: 420 x 595 points shown landscape.
  document->ClearRotations();
  // At 72 dpi a point is a pixel, so the expected numbers are the page's own sides, swapped, with
  // no rounding involved.
  document->SetXResolution(72);
  document->SetYResolution(72);
  int width = 0, height = 0;
  document->GetPageDimensions(1, width, height);
  EXPECT_EQ(width, 595);
  EXPECT_EQ(height, 420);
}

// Codes belong to pages by position: the first added is for page 0, the second for page 1. Once
// there are codes, a page beyond them is refused rather than taken as not turned.
TEST_F(PDFDocumentTest, RotationCodesCoverTheirPagesOnly) {
  Load();
  document->AddRotation(Tarn::PRT_None);
  document->AddRotation(Tarn::PRT_Clockwise);
  int width = 0, height = 0;
  document->GetPageDimensions(1, width, height);
  try {
    document->GetPageDimensions(2, width, height);
    FAIL() << "page 2 has no rotation code";
  } catch (const Tarn::OutOfBoundsException& e) {
    EXPECT_EQ(e.GetErrorId(), 8);
    EXPECT_EQ(e.GetCurrentIndex(), 2);
    // Two codes were added, for pages 0 and 1, and the maximum reported is 2.
    EXPECT_EQ(e.GetMaxIndex(), 2);
  }
  document->UnloadPDFDoc();  // also empties the codes
  Load();
  // With no codes at all the same page is accepted: an empty list differs from one that is too
  // short. No resolution is set in this test, and 612 points coming out as 2550 pixels shows 300
  // dpi in effect.
  document->GetPageDimensions(2, width, height);
  EXPECT_EQ(width, 2550);
}

TEST_F(PDFDocumentTest, ImagesAreRgbPagesAtTheAskedResolution) {
  Load();
  // Without the fourth argument the two numbers are resolutions; with it, as in the calls further
  // down, they are a size in pixels.
  ImageRef image{document->GetImage(0, 300, 300)};
  ASSERT_NE(image.image, nullptr);
  EXPECT_EQ(image->GetImageWidth(), 2550u);
  EXPECT_EQ(image->GetImageHeight(), 3300u);
  EXPECT_EQ(image->GetSamplesPerPixel(), 3);
  EXPECT_EQ(image->GetBitsPerSample(), 8);
  EXPECT_EQ(image->GetXResolution(), 300.0f);
  // Rows padded to four bytes, as the library draws them: 2550 * 3 = 7650.
  EXPECT_EQ(image->GetByteWidth(), 7652u);
  EXPECT_EQ(image->GetImageByteSize(), 7652 * 3300);
  // The text is dark ink near (72, 700) points = (300, 383) pixels; the
  // bottom is white.
  bool ink = false;
  // The baseline lies 792 - 700 = 92 points below the top, which is row 383 at 300 dpi, and 24
  // point letters rise at most about 100 rows above it. The scan covers that band and stops at the
  // first dark pixel.
  for (int x = 300; x < 500 && !ink; ++x) {
    for (int y = 320; y < 383 && !ink; ++y) ink = (image->GetPixel(x, y) & 0xFF) < 64;
  }
  EXPECT_TRUE(ink);
  EXPECT_EQ(image->GetPixel(1000, 3000), 0xFFFFFF);

  // Fitted into 850 x 1100 keeping the aspect: 100 dpi both ways, which stay.
  ImageRef fitted{document->GetImage(0, 850, 1100, true)};
  EXPECT_EQ(fitted->GetImageWidth(), 850u);
  EXPECT_EQ(fitted->GetImageHeight(), 1100u);
  // 850 pixels over 8.5 inches and 1100 over 11 inches both make 100 dpi. Asking for a size thus
  // changes the document's resolution, which later operations would use.
  EXPECT_EQ(document->GetXResolution(), 100.0f);
  EXPECT_EQ(document->GetYResolution(), 100.0f);
  // Without keeping the aspect each side gets its own scale: about 35 dpi across and 100 dpi down.
  ImageRef stretched{document->GetImage(0, 300, 1100, false)};
  EXPECT_EQ(stretched->GetImageWidth(), 300u);
  EXPECT_EQ(stretched->GetImageHeight(), 1100u);

  // A quarter turn: the top of the page comes to the right.
  document->SetXResolution(100);
  document->SetYResolution(100);
  document->AddRotation(Tarn::PRT_Clockwise);
  ImageRef turned{document->GetImage(0, 100, 100)};
  EXPECT_EQ(turned->GetImageWidth(), 1100u);
  EXPECT_EQ(turned->GetImageHeight(), 850u);
  bool turnedInk = false;
  // At 100 dpi the baseline is 128 pixels from the page's top, so after the turn it is 128 pixels
  // from the right edge. The text's left margin of 72 points becomes a distance of 100 pixels from
  // the top, where y starts.
  for (int x = 1100 - 128; x < 1100 - 100 && !turnedInk; ++x) {
    for (int y = 100; y < 200 && !turnedInk; ++y) turnedInk = (turned->GetPixel(x, y) & 0xFF) < 64;
  }
  EXPECT_TRUE(turnedInk);
}

// A page side past 32767 pixels at the asked resolution cannot be held by the
// library's 16.16 values nor by whole 16-bit pixels: each operation refuses
// it with its own id instead of answering a wrapped-around size.
TEST_F(PDFDocumentTest, PagesLargerThanThePixelRangeAreRefused) {
  // The longer side decides: 792 points are 11 inches, so 2978 dpi gives 32758 pixels and fits,
  // while 3000 dpi gives 33000 and does not. With a quarter turn the 11 inches lie across and are
  // measured by the x resolution.
  Load();
  struct Case {
    float xDpi, yDpi;
    PdfRotationType code;
    bool fits;
    int width, height;
  };
  const Case cases[] = {
      {2978, 2978, Tarn::PRT_None, true, 25313, 32758},      // 792 pt just fits
      {3000, 3000, Tarn::PRT_None, false, 0, 0},             // 25500 x 33000
      {3000, 300, Tarn::PRT_None, true, 25500, 3300},        // each side at its own resolution
      {300, 3000, Tarn::PRT_Clockwise, true, 3300, 25500},   // 792 pt across at 300 dpi
      {3000, 300, Tarn::PRT_Clockwise, false, 0, 0},         // 792 pt across at 3000 dpi
      {4000, 4000, Tarn::PRT_UpsideDown, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.xDpi << " x " << c.yDpi << " dpi, code " << c.code);
    document->ClearRotations();
    document->AddRotation(c.code);
    document->SetXResolution(c.xDpi);
    document->SetYResolution(c.yDpi);
    // Returns the id of the refusal, or 0 when the operation went through, so that one comparison
    // serves both kinds of case. Its checks are EXPECT because the ASSERT macros work only in
    // functions returning void.
    auto refusal = [](const std::function<void()>& operation) -> int32_t {
      try {
        operation();
      } catch (const PDFDocumentException& e) {
        EXPECT_NE(e.GetErrorDescription().find(L"32767"), std::wstring::npos);
        return e.GetErrorId();
      }
      return 0;
    };
    int width = 0, height = 0;
    std::vector<Tarn::PDFWord*> words;
    EXPECT_EQ(refusal([&] { document->GetPageDimensions(0, width, height); }), c.fits ? 0 : 1104);
    EXPECT_EQ(refusal([&] { document->ExtractText(0, L" ", words); }), c.fits ? 0 : 1105);
    if (c.fits) {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      for (Tarn::PDFWord* word : words) {
        // A coordinate that had wrapped around would show up as a negative top.
        EXPECT_GE(word->GetTop(), 0);
        // The words handed out by ExtractText are the caller's to release.
        word->Release();
      }
    } else {
      EXPECT_TRUE(words.empty());
      // Refused before anything is drawn (an image that fits is not drawn here:
      // at these sizes it would take gigabytes).
      EXPECT_EQ(refusal([&] { ImageRef{document->GetImage(0, c.xDpi, c.yDpi)}; }), 1103);
      // Drawing shows the refusal in the destination, as it shows its errors.
      std::vector<uint8_t> window(40 * 30 * 3, 0x40);
      // 40 pixels of three bytes make rows of 120 bytes. The device context draws straight into
      // the vector, so the vector has to outlive it.
      HDC dc = tarn::platform::CreateBufferDC(window.data(), 40, 30, 120);
      RECTL rect{0, 0, 40, 30};
      document->Draw(0, dc, nullptr, &rect, &rect, false);
      EXPECT_EQ(window[0], 0xFF);
      const auto texts = tarn::platform::RecordedTexts(dc);
      ASSERT_EQ(texts.size(), 1u);
      // The code is blank because this refusal does not come from a library error; compare the
      // draw error test below, where the library's code stands there.
      EXPECT_EQ(texts[0].text, L"Unable to draw. (Code=) " + std::wstring(L"The page is larger than 32767 by 32767 "
                                                                          L"pixels at this resolution."));
      DeleteDC(dc);
    }
  }
}

TEST_F(PDFDocumentTest, LoadingTheSameNameOpensOnceAnotherNameReplaces) {
  Load();
  EXPECT_EQ(document->GetFilename(), Wide(file));
  // Gone from disk: loading it again by its name opens nothing.
  std::filesystem::remove(file);
  // A missing file makes a load throw, so getting through here with three pages proves that the
  // open document was kept.
  document->LoadPDFDoc(Wide(file));
  EXPECT_EQ(document->GetPageCount(), 3);
  const auto other = WritePdf(folder.File("other.pdf"), {Page{}});
  document->LoadPDFDoc(Wide(other));
  // The new file has one page where the old one had three, so the count tells which document is
  // open.
  EXPECT_EQ(document->GetPageCount(), 1);
  EXPECT_EQ(document->GetFilename(), Wide(other));
}

TEST_F(PDFDocumentTest, FilesThatCannotBeReadAndFilesWithoutPages) {
  const std::string pdf = MakePdf({Page{}});
  struct Case {
    std::string name;
    std::string content;
    int32_t id;
  };
  const Case cases[] = {
      {"truncated.pdf", pdf.substr(0, pdf.size() / 3), 1106},
      {"garbage.pdf", std::string(500, '\x07'), 1106},
      {"empty.pdf", "", 1106},
      {"nopages.pdf", MakePdf({}), 1111},
  };
  for (const Case& c : cases) {
    const auto path = folder.File(c.name);
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // load reads the file.
    std::ofstream(path, std::ios::binary) << c.content;
    DocumentRef doc;
    try {
      doc->LoadPDFDoc(Wide(path));
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << c.name << " loaded";
    } catch (const PDFDocumentException& e) {
      EXPECT_EQ(e.GetErrorId(), c.id) << c.name;
      if (c.id == 1111) {
        EXPECT_EQ(e.GetErrorDescription(), L"PDF has no pages.");
      }
    }
    // A refused load must leave nothing behind, also for the file without pages, which is refused
    // with an id of its own.
    EXPECT_EQ(doc->GetPageCount(), 0) << c.name;
    EXPECT_TRUE(doc->GetFilename().empty()) << c.name;
  }
  DocumentRef doc;
  EXPECT_THROW(doc->LoadPDFDoc(Wide(folder.File("missing.pdf"))), PDFDocumentException);
  EXPECT_THROW(doc->LoadPDFDoc(Wide(folder.path())), PDFDocumentException);  // a folder
}

TEST_F(PDFDocumentTest, OperationsWithoutADocument) {
  // Without a started engine on this thread the operations would fail with 1101, and the check for
  // a missing document, 1102, would not be reached.
  Load();  // the engine is started; this wrapper has no document
  Tarn::PDFLibWrapper wrapper;
  int width = 0, height = 0;
  std::vector<Tarn::PDFWord*> words;
  std::vector<uint8_t> pixels(30 * 30 * 3);
  HDC dc = tarn::platform::CreateBufferDC(pixels.data(), 30, 30, 90);
  RECTL rect{0, 0, 30, 30};
  const std::function<void()> operations[] = {
      [&] { wrapper.GetPageDimensions(0, Tarn::PRT_None, width, height); },
      [&] { wrapper.GetImage(0, Tarn::PRT_None, 100, 100); },
      [&] { wrapper.ExtractText(0, Tarn::PRT_None, L"", words); },
      [&] { wrapper.Draw(0, Tarn::PRT_None, dc, nullptr, &rect, &rect, true); },
  };
  for (const auto& operation : operations) {
    try {
      operation();
      ADD_FAILURE() << "ran without a document";
    } catch (const PDFDocumentException& e) {
      EXPECT_EQ(e.GetErrorId(), 1102);
      EXPECT_EQ(e.GetErrorDescription(), L"PDF document is not loaded. ");
    }
  }
  DeleteDC(dc);
}

struct Fault {
  const char* name;
  // Names the library call to fail and the error code it raises.
  std::string script;
  int32_t id;
  // Left empty when loading itself is to fail.
  std::function<void(Tarn::PDFDocument*)> operation;
};

class FaultTest : public PDFDocumentTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultTest, LibraryErrorsBecomeTheOperationsId) {
  // Has to come before Load, since several of the faults strike during the load.
  SetFaultScript(folder.File("script.txt"), GetParam().script);
  try {
    Load();
    // Without an operation the fault is met while loading.
    if (GetParam().operation) GetParam().operation(document.document);
    FAIL() << "no error";
  } catch (const PDFDocumentException& e) {
    EXPECT_EQ(e.GetErrorId(), GetParam().id);
    // The library's code survives as eight hexadecimal digits without the prefix, beside the id
    // that names the operation.
    EXPECT_EQ(e.GetCodeText(), L"40990007");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, FaultTest,
    ::testing::Values(
        Fault{"Open", "fail OpenDoc 0x40990007", 1106, nullptr},
        Fault{"PathFromText", "fail PathFromText 0x40990007", 1106, nullptr},
        Fault{"PageCount", "fail GetNumPages 0x40990007", 1107, nullptr},
        Fault{"Image", "fail DrawContentsToMemory 0x40990007", 1103,
              [](Tarn::PDFDocument* d) { ImageRef{d->GetImage(0, 50, 50)}; }},
        Fault{"Dimensions", "fail GetBox 0x40990007", 1104,
              [](Tarn::PDFDocument* d) {
                int w, h;
                d->GetPageDimensions(0, w, h);
              }},
        Fault{"Words", "fail EnumWords 0x40990007", 1105,
              [](Tarn::PDFDocument* d) {
                Words words;
                d->ExtractText(0, L"", words.items);
              }},
        Fault{"WordText", "fail WordGetText 0x40990007", 1105,
              [](Tarn::PDFDocument* d) {
                // A different library call fails here than in the Words case, yet the id is the
                // same: it tells the operation, not the call.
                Words words;
                d->ExtractText(0, L"", words.items);
              }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DrawCase {
  const char* name;
  int page;
  PdfRotationType code;
};

class DrawTest : public PDFDocumentTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawTest, DrawCopiesTheVisiblePartOfThePage) {
  Load();
  const int pageIndex = GetParam().page;
  // Each of the three pages gets a code, because a page without one is refused as soon as the list
  // is not empty.
  for (int p = 0; p < 3; ++p) document->AddRotation(p == pageIndex ? GetParam().code : Tarn::PRT_None);
  document->SetXResolution(50);
  document->SetYResolution(50);
  ImageRef image{document->GetImage(pageIndex, 50, 50)};
  const int W = static_cast<int>(image->GetImageWidth());   // 425
  const int H = static_cast<int>(image->GetImageHeight());  // 550
  // The window: the page at (10, 20), the clip cutting off its left 15 pixels.
  const int ww = W + 40, wh = H + 40, stride = ww * 3;
  // Filled with a value that is neither paper nor ink, so that any byte written outside the
  // visible part is noticed.
  std::vector<uint8_t> window(size_t(stride) * wh, 0x40);
  HDC dc = tarn::platform::CreateBufferDC(window.data(), ww, wh, stride);
  RECTL dest{10, 20, 10 + W, 20 + H};
  // Starts at x = 25, 15 pixels right of the page's left edge at 10, and reaches the window's
  // other edges, so only the left side is cut.
  RECTL clip{25, 0, ww, wh};
  document->Draw(pageIndex, dc, nullptr, &dest, &clip, true);
  int same = 0, total = 0, inkEither = 0, inkBoth = 0;
  for (int y = 0; y < wh; ++y) {
    for (int x = 0; x < ww; ++x) {
      const uint8_t* p = &window[size_t(y) * stride + size_t(x) * 3];
      const bool inside = x >= 25 && x < dest.right && y >= dest.top && y < dest.bottom;
      if (!inside) {
        ASSERT_EQ(p[0], 0x40) << x << "," << y;  // untouched outside the visible part
        continue;
      }
      // Takes the window position back to the page: window pixel (25, 20), the first visible one,
      // is image pixel (15, 0).
      const int32_t expected = image->GetPixel(x - 10, y - 20);
      ++total;
      // Counts pixels whose three channels each differ by less than 48, leaving room for small
      // differences in shade between the two renderings.
      same += std::abs((expected >> 16) - p[0]) < 48 && std::abs(((expected >> 8) & 0xFF) - p[1]) < 48 &&
              std::abs((expected & 0xFF) - p[2]) < 48;
      // The page is mostly paper: the ink must land where the image has it.
      const bool inkExpected = (expected & 0xFF) < 128, inkDrawn = p[2] < 128;
      // Counts the union of expected and drawn ink, and the next line their intersection; the
      // ratio of the two measures how well the text overlaps.
      inkEither += inkExpected || inkDrawn;
      inkBoth += inkExpected && inkDrawn;
    }
  }
  EXPECT_GE(same, total * 99 / 100) << same << " of " << total;
  // Without some ink the overlap check below would pass with 0 >= 0. The check on matching pixels
  // alone could also be met by a blank page, as nearly all of it is paper.
  EXPECT_GT(inkEither, 20);
  EXPECT_GE(inkBoth, inkEither * 9 / 10) << inkBoth << " of " << inkEither;
  // Draw reports errors as text in the destination instead of throwing, so no recorded text means
  // that no error occurred.
  EXPECT_TRUE(tarn::platform::RecordedTexts(dc).empty());
  DeleteDC(dc);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DrawTest,
    ::testing::Values(DrawCase{"Upright", 0, Tarn::PRT_None}, DrawCase{"Clockwise", 0, Tarn::PRT_Clockwise},
                      DrawCase{"Counterclockwise", 0, Tarn::PRT_Counterclockwise},
                      DrawCase{"UpsideDown", 0, Tarn::PRT_UpsideDown},
                      DrawCase{"PageRotate", 1, Tarn::PRT_None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PDFDocumentTest, DrawErrorIsShownInTheDestination) {
  SetFaultScript(folder.File("script.txt"), "fail DrawContentsToMemory 0x40990007");
  Load();
  std::vector<uint8_t> window(200 * 101 * 3, 0x40);
  HDC dc = tarn::platform::CreateBufferDC(window.data(), 200, 101, 600);
  RECTL dest{20, 10, 180, 91};
  RECTL clip{0, 0, 200, 101};
  document->Draw(0, dc, nullptr, &dest, &clip, false);
  for (int y = 0; y < 101; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool inside = x >= 20 && x < 180 && y >= 10 && y < 91;
      // The clip is the whole window, yet the white fill must stop at the destination's edges,
      // whose right and bottom are exclusive. The message's text is found through RecordedTexts,
      // not in these pixels.
      ASSERT_EQ(window[size_t(y) * 600 + size_t(x) * 3], inside ? 0xFF : 0x40) << x << "," << y;
    }
  }
  const auto texts = tarn::platform::RecordedTexts(dc);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].x, 27);
  // Ten above the vertical middle: the destination is 91 - 10 = 81 high, halved to 40 in whole
  // numbers, which gives y = 40. The x above is the left edge, 20, plus 7.
  EXPECT_EQ(texts[0].y, 10 + 81 / 2 - 10);
  EXPECT_EQ(texts[0].text, L"Unable to draw. (Code=40990007) Unknown error.");
  DeleteDC(dc);
}

// The conversion is static and needs neither an engine nor a document, hence no fixture.
TEST(PDFLibWrapperTest, DoubleToFixed) {
  struct Case {
    double value;
    int32_t fixed;
  };
  // The value is multiplied by 65536, 0.5 is added and the fraction dropped: 4.1666666 gives
  // 273066.66, then 273067. For -1 this makes -65535.5 and so -65535. 32767.5 would still fit in
  // 32 bits, yet it gives INT32_MAX: saturation begins above 32767, not at the end of the type.
  const Case cases[] = {
      {0.0, 0},          {1.0, 65536},       {0.5, 32768},  // + 0.5, then toward zero
      {-1.0, -65535},    {4.1666666, 273067}, {32767.0, 32767 * 65536},
      {32767.5, INT32_MAX}, {-32769.0, INT32_MIN}, {1e300, INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(Tarn::PDFLibWrapper::DoubleToFixed(c.value), c.fixed) << c.value;
}

}  // namespace
