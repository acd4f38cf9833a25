// The pageprep program as a process: a table of command lines, each with the
// exit status, the output files and the lines on stdout and stderr that an
// operator relies on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolFixture.h"
#include "ToolRun.h"
#include "tarn/Image.h"
#include "tarn/platform/Text.h"

namespace {

namespace fs = std::filesystem;

using namespace pageprep_tool::testing;
using tarn::tools::testing::ToolRun;

// A three-page TIFF whose second page names a compression no reader has.
void save_damaged_tiff(const std::string& path) {
  std::vector<Tarn::Image*> images = {grey_scan(200, 260, 235), grey_scan(200, 260, 225), grey_scan(200, 260, 215)};
  Tarn::Image::SaveTiffPages(wide(path), {images[0], images[1], images[2]});
  for (Tarn::Image* image : images) image->Release();
  std::string bytes = read_file(path);
  ASSERT_EQ(bytes.substr(0, 2), "II");
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  size_t ifd = u32(4);
  ifd = u32(ifd + 2 + 12 * u16(ifd));  // the second page's directory
  ASSERT_NE(ifd, 0u);
  constexpr uint32_t kCompressionTag = 259;
  bool patched = false;
  for (uint32_t e = 0; e < u16(ifd); ++e) {
    const size_t entry = ifd + 2 + 12 * e;
    if (u16(entry) != kCompressionTag) continue;
    bytes[entry + 8] = static_cast<char>(0x39);  // 12345: no such codec
    bytes[entry + 9] = static_cast<char>(0x30);
    patched = true;
  }
  ASSERT_TRUE(patched);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A colour page of black text bars, with a red block when `red`.
Tarn::Image* colour_page(bool red) {
  Tarn::Image* image = Tarn::Image::Create();
  image->CreateColorImage(300, 400, 100, 100);
  for (int32_t y = 0; y < 400; ++y) {
    for (int32_t x = 0; x < 300; ++x) {
      const bool bar = x >= 30 && x <= 270 && y >= 40 && y < 360 && (y - 40) % 20 < 7;
      const bool block = red && x >= 100 && x <= 200 && y >= 100 && y <= 200;
      image->SetPixel(x, y, block ? 0xDC1E1E : bar ? 0x141414 : 0xF0F0F0);
    }
  }
  return image;
}

// --help and the version act on nothing; a wrong command line gives the
// usage on stderr and status 2.
TEST_F(PagePrepProcess, HelpVersionAndWrongCommandLines) {
  struct Case {
    const char* arguments;
    int status;
    bool usage_on_stdout;
    bool usage_on_stderr;
  };
  const Case cases[] = {
      {"--help -o out in.png", 0, true, false},
      {"-h", 0, true, false},
      {"--version", 0, false, false},
      {"--bogus in.png", 2, false, true},
      {"-o", 2, false, true},
      {"", 2, false, true},
      {"-j 0 in.png", 2, false, true},
      {"--name 'a/%s' in.png", 2, false, true},
      {"--name '%x' in.png", 2, false, true},
      {"--back b.png one.png two.png", 2, false, true},
  };
  for (const Case& c : cases) {
    const ToolRun run = run_tool(c.arguments);
    EXPECT_EQ(run.code, c.status) << c.arguments;
    EXPECT_EQ(run.out.find("usage: pageprep") != std::string::npos, c.usage_on_stdout) << c.arguments;
    EXPECT_EQ(run.err.find("usage: pageprep") != std::string::npos, c.usage_on_stderr) << c.arguments;
  }
  EXPECT_EQ(run_tool("--version").out.rfind("pageprep (Tarn) ", 0), 0u);
  EXPECT_FALSE(fs::exists(at("out")));
}

// A mistyped operation stops the run before any page; a settings item that
// cannot be used is warned of, and stops the run under --strict.
TEST_F(PagePrepProcess, OperationsAreCheckedBeforeAnyPage) {
  save_grey(at("page.png"), 200, 260);
  struct Case {
    const char* operations;
    const char* extra;
    int status;
    const char* named;  // what stderr must name
  };
  const Case cases[] = {
      {"_DoBinarizaton_", "", 2, "_DoBinarizaton_"},
      {"_DoBinarization_ _DoDespeckle_", "", 2, "_DoDespeckle_"},
      {"_LoadSettingsFile_<missing.ini>", "--strict", 2, "missing.ini"},
      {"_LoadSettingsFile_<PropertyName=\"CSkwDet.Angle.Double\" Value=\"1,5\">", "--strict", 2, "1,5"},
      {"_LoadSettingsFile_<PropertyName=\"CBinarize.Contrast_Slider_Pos.Int\" Value=\"four\">", "--strict", 2, "four"},
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.Blue.Median.Byte\" Value=\"300\">", "--strict", 2, "300"},
      {"_LoadSettingsFile_<notes.txt>", "--strict", 2, "notes.txt"},
      {"_LoadSettingsFile_<missing.ini>", "", 0, "missing.ini"},
      // A key no module reads: a warning, and under --strict the run stops.
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.thr_lms_crp\" Value=\"25\">", "", 0, "CSkewDetect.thr_lms_crp"},
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.thr_lms_crp\" Value=\"25\">", "--strict", 2,
       "no module reads the setting CSkewDetect.thr_lms_crp"},
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.front.thr_lms_crp\" Value=\"25\">", "--strict", 2,
       "CSkewDetect.front.thr_lms_crp"},
      // Values judged by the type the module reads: a byte given as a whole
      // number, and a double stored as a whole number, which the module would
      // pass over.
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.bright_window\" Value=\"300\">", "--strict", 2, "300"},
      {"_LoadSettingsFile_<PropertyName=\"CSkewDetect.lms_tube_width\" Value=\"12\">", "--strict", 2,
       "CSkewDetect.lms_tube_width is stored as a whole number"},
  };
  for (const Case& c : cases) {
    fs::remove_all(at("out"));
    const ToolRun run = run_tool(std::string("-q --write-unchanged -o out ") + c.extra + " --ops '" + c.operations + "' page.png");
    EXPECT_EQ(run.code, c.status) << c.operations;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << c.operations << "\n" << run.err;
    EXPECT_EQ(fs::exists(at("out/page.png")), c.status == 0) << c.operations;
  }
}

// Real keys of every kind, in every form the modules look them up by, give
// no warning even under --strict.
TEST_F(PagePrepProcess, SettingsTheModulesReadAreNotWarnedOf) {
  save_grey(at("page.png"), 200, 260);
  const char* const items[] = {
      "CSkewDetect.thr_lms_crop\" Value=\"25",                 // an integer
      "CSkewDetect.front.gray.thr_lms_crop\" Value=\"25",      // its side and colour form
      "cskewdetect.COLOR.thr_lms_crop.Int\" Value=\"25",       // case and type suffix as the store compares
      "CSkewDetect.preserve_page_corners_black.Bool\" Value=\"1",  // a switch
      "CSkewDetect.bright_window.Byte\" Value=\"240",          // a byte
      "CSkewDetect.lms_tube_width.double\" Value=\"12.5",      // a double
      "CHealth.BarcodeStringPortrait.Str\" Value=\"TARGET",    // a text
      "CBinarize.Smooth_Image_3.Bool\" Value=\"0",             // a numbered key
      "CAOrient.Latin_Confidence_Thr.Int\" Value=\"70",        // a per-script key
      "Despeckle_enable_despeckle\" Value=\"1",                // a stage switch
      "CHoleDet.Processing_Done.Bool\" Value=\"0",             // a stage's mark
  };
  for (const char* item : items) {
    fs::remove_all(at("out"));
    const std::string operations = std::string("_DoBinarization_ _LoadSettingsFile_<PropertyName=\"") + item + "\">";
    const ToolRun run = run_tool("-q --strict -o out --ops '" + operations + "' page.png");
    EXPECT_EQ(run.code, 0) << item << "\n" << run.err;
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << item << "\n" << run.err;
  }
}

// Inputs that come to one name are named apart; an existing result is kept
// unless --overwrite.
TEST_F(PagePrepProcess, ResultNamesNeverReplaceEachOther) {
  save_grey(at("a/x.png"), 200, 260, 235);
  save_grey(at("b/x.png"), 200, 260, 200);
  save_grey(at("c/y.png"), 200, 260, 235);
  {
    Tarn::Image* jpeg = grey_scan(200, 260, 220);
    jpeg->Save(wide(at("c/y.jpg")));
    jpeg->Release();
  }
  ToolRun run = run_tool("-q --write-unchanged -o out a/x.png b/x.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(at("out/x.png")));
  EXPECT_TRUE(fs::exists(at("out/x-2.png")));
  EXPECT_NE(read_file(at("out/x.png")), read_file(at("out/x-2.png")));

  // Both become bitonal TIFF results.
  run = run_tool("-q -o out --bitonal c/y.png c/y.jpg");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(at("out/y.tif")));
  EXPECT_TRUE(fs::exists(at("out/y-2.tif")));

  const std::string before = read_file(at("out/y.tif"));
  std::ofstream(at("out/y.tif"), std::ios::binary) << "the operator's own file";
  run = run_tool("-o out --bitonal c/y.png");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("out/y.tif exists"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(at("out/y.tif")), "the operator's own file");
  run = run_tool("-q -o out --overwrite --bitonal c/y.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(read_file(at("out/y.tif")), before);

  // The input itself is never a result, --overwrite or not.
  fs::create_directories(at("d"));
  {
    Tarn::Image* scan = grey_scan(200, 260, 235);
    scan->Save(wide(at("d/scan.tif")));
    scan->Release();
  }
  const std::string scan = read_file(at("d/scan.tif"));
  run = run_tool("-o d --overwrite --bitonal d/scan.tif");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("is the input itself"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(at("d/scan.tif")), scan);

  // A page pattern names every page, counted over the run.
  run = run_tool("-q -o pages --bitonal --name 'scan-%03d' a/x.png b/x.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(fs::exists(at("pages/scan-001.tif")));
  EXPECT_TRUE(fs::exists(at("pages/scan-002.tif")));
}

// A warning the library gives for a page names the page, quiet or not: a
// page of a manual with no backing around it, sent down the dark-backing road.
TEST_F(PagePrepProcess, LibraryWarningsNameThePage) {
  const std::string page = std::string(PAGEPREP_TEST_DATA) + "/glpk_strip_150dpi.png";
  for (const char* quiet : {"", "-q "}) {
    SCOPED_TRACE(quiet);
    const ToolRun run = run_tool(std::string(quiet) + "-o out --overwrite --dark-backing " + page);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("glpk_strip_150dpi.png: Warning: no dark backing found: page kept whole"), std::string::npos)
        << run.err;
  }
}

// A damaged page of a multi-page TIFF is reported by its number; the other
// pages are written and the status says that a page failed.
TEST_F(PagePrepProcess, DamagedPageInAMultiPageTiff) {
  save_damaged_tiff(at("scan.tif"));
  const ToolRun run = run_tool("-o out --bitonal --report report.jsonl scan.tif");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("[1/1] scan.tif: page 2 cannot be read: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("scan.tif page 1/3: -> out/scan.tif"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("scan.tif page 3/3: -> out/scan.tif"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("3 page(s) in 1 file(s), "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" s: 2 done, 0 kept, 1 failed;"), std::string::npos) << run.err;
  EXPECT_EQ(pages_of(at("out/scan.tif")), 2);
  const std::string report = read_file(at("report.jsonl"));
  EXPECT_EQ(count_of(report, "\n"), 3u);
  EXPECT_NE(report.find("\"page\":2,\"result\":\"unreadable\""), std::string::npos) << report;
  EXPECT_TRUE(run.out.empty());
}

// Under -j the lines come in input order although a later input finishes
// first; each input's page line is one line.
TEST_F(PagePrepProcess, OutputInInputOrderUnderJobs) {
  save_grey(at("big.png"), 1700, 2200);
  std::string inputs = "big.png";
  for (int i = 1; i <= 5; ++i) {
    save_grey(at("small" + std::to_string(i) + ".png"), 170, 220);
    inputs += " small" + std::to_string(i) + ".png";
  }
  const ToolRun run = run_tool("-j 3 -o out --deskew --crop --bitonal --report report.jsonl " + inputs);
  EXPECT_EQ(run.code, 0) << run.err;
  size_t last = 0;
  for (int i = 1; i <= 6; ++i) {
    const size_t at_line = run.err.find("[" + std::to_string(i) + "/6] ");
    ASSERT_NE(at_line, std::string::npos) << run.err;
    EXPECT_GE(at_line, last) << run.err;
    last = at_line;
  }
  const std::string report = read_file(at("report.jsonl"));
  EXPECT_LT(report.find("big.png"), report.find("small1.png"));
  EXPECT_LT(report.find("small4.png"), report.find("small5.png"));
  EXPECT_NE(report.find("\"skew_angle\":"), std::string::npos) << report;
  EXPECT_NE(report.find("\"crop_box\":["), std::string::npos) << report;
}

// The switches expand to the operations text, which --dry-run shows
// without writing anything; an analysis writes no copy of its input.
TEST_F(PagePrepProcess, SwitchesDryRunAndUnchangedPages) {
  save_grey(at("page.png"), 200, 260);
  ToolRun run = run_tool("--dry-run -o out --dark-backing page.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("operations: _DoSkewCorrectionPage_ _DoCropCorrection_ _DoScannerBkgFill_ _DoBinarization_ "
                         "_Do90DegreeRotation_4 "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Despeckle_enable_despeckle"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("page.png -> out/page.*"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(at("out")));

  // A multi-page file whose first page comes back unchanged is still
  // written whole once a later page changes.
  std::vector<Tarn::Image*> pages = {colour_page(true), colour_page(false), colour_page(true)};
  Tarn::Image::SaveTiffPages(wide(at("mixed.tif")), {pages[0], pages[1], pages[2]});
  for (Tarn::Image* page : pages) page->Release();
  run = run_tool("-o out --colour mixed.tif");
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(pages_of(at("out/mixed.tif")), 3) << run.err;
  Tarn::Image* first = Tarn::Image::Create();
  first->Load(wide(at("out/mixed.tif")), 0);
  EXPECT_EQ(first->GetPixel(150, 150), 0xDC1E1E);
  EXPECT_EQ(first->GetSamplesPerPixel(), 3u);
  first->Load(wide(at("out/mixed.tif")), 1);
  EXPECT_TRUE(first->IsBinary());
  first->Release();

  run = run_tool("-o out --health page.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("page.png: unchanged, not written"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(at("out/page.png")));
}

}  // namespace
