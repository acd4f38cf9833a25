// What a page's line on stderr, its --report object and the batch's summary
// tell the operator: every decision on both (the health scores, the back
// side's file, a dump of the input), a result that is its input said to be
// unchanged and not written, each side's own hole count, the blank, turned
// and colour sides counted, and a settings file that cannot be read warned
// of once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ToolFixture.h"

namespace {

namespace fs = std::filesystem;

using namespace pageprep_tool::testing;
using tarn::tools::testing::ToolRun;

using PageReport = PagePrepProcess;

TEST_F(PageReport, LinesReportAndSummaryCarryEveryDecision) {
  save_grey(at("page.png"), 200, 260);
  save_grey(at("back.png"), 200, 260, 225);
  {
    Tarn::Image* white = Tarn::Image::Create();
    white->CreateGrayImage(850, 1100, 100, 100);
    for (uint32_t y = 0; y < 1100; ++y) std::fill_n(white->GetRow(y), 850, 235);
    white->Save(wide(at("white.png")));
    white->Release();
  }
  fs::create_directories(at("dumps"));
  struct Case {
    const char* arguments;
    std::vector<const char*> on_stderr;
    std::vector<const char*> in_report;
  };
  const Case cases[] = {
      // The health scores (here: no target) on the line and in the report;
      // the result is the input, said so.
      {"--health page.png",
       {"[1/1] page.png: unchanged, not written (health target not found)",
        "1 done (1 unchanged, not written: --write-unchanged writes them)"},
       {"\"result\":0,\"unchanged\":true,\"health\":{\"target_found\":false}"}},
      // The back side's file on its line and in the report.
      {"--bitonal --back back.png page.png",
       {"[1/1] page.png: -> out/page.tif", "[1/1] page.png back: -> out/back.tif"},
       {"\"output\":\"out/page.tif\"", "\"back\":{\"result\":0,\"output\":\"out/back.tif\"}"}},
      // A blank page is marked and counted; the summary gives the time.
      {"--blank white.png",
       {"white.png: unchanged, not written (blank)", "1 page(s) in 1 file(s), ", " s: 1 done",
        "0 failed; 0 turned, 1 blank, 0 colour"},
       {"\"blank\":true"}},
      // The dump of the input is named.
      {"--ops '_LoadSettingsFile_<PropertyName=\"CDumpImg.dump_src_images\" Value=\"1\"> "
       "_LoadSettingsFile_<PropertyName=\"CDumpImg.dumped_image_path.Str\" Value=\"dumps/\">' page.png",
       {"(input dumped to dumps/ScannerNameNum_gr_100.00000a.bmp)"},
       {"\"dump\":\"dumps/ScannerNameNum_gr_100.00000a.bmp\""}},
  };
  for (const Case& c : cases) {
    fs::remove_all(at("out"));
    fs::remove(at("report.jsonl"));
    const ToolRun run = run_tool(std::string("-o out --report report.jsonl ") + c.arguments);
    EXPECT_EQ(run.code, 0) << c.arguments << "\n" << run.err;
    for (const char* piece : c.on_stderr) EXPECT_NE(run.err.find(piece), std::string::npos) << piece << "\n" << run.err;
    const std::string report = read_file(at("report.jsonl"));
    for (const char* piece : c.in_report) EXPECT_NE(report.find(piece), std::string::npos) << piece << "\n" << report;
  }
  EXPECT_TRUE(fs::exists(at("dumps/ScannerNameNum_gr_100.00000a.bmp")));
}

// A settings file that cannot be read is warned of once, in the tool's words,
// however many pages the run has.
TEST_F(PageReport, AMissingSettingsFileIsWarnedOfOnce) {
  save_grey(at("a.png"), 200, 260);
  save_grey(at("b.png"), 200, 260, 220);
  const ToolRun run = run_tool("-o out --bitonal --ops '_LoadSettingsFile_<missing.ini>' a.png b.png");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(count_of(run.err, "missing.ini"), 1u) << run.err;
  EXPECT_NE(run.err.find("pageprep: warning: settings file missing.ini: cannot be read"), std::string::npos) << run.err;
}

// Each side of the punched sample sheet reports its own two holes, the ones
// filled; the weaker candidates the detection keeps are not counted.
TEST_F(PageReport, EachSideCountsItsOwnHoles) {
  const std::string front = PAGEPREP_SAMPLE_PAGE;
  const std::string back = (fs::path(front).parent_path() / "sample_page_back.png").string();
  const ToolRun run = run_tool(
      "-o out --report report.jsonl --ops '_DoHoleFill_ "
      "_LoadSettingsFile_<PropertyName=\"CSkewDetect.Blue.Median.Byte\" Value=\"70\">' --back '" + back + "' '" + front + "'");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("sample_page.png: -> out/sample_page.png (2 hole(s))"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("sample_page.png back: -> out/sample_page_back.png (2 hole(s))"), std::string::npos) << run.err;
  EXPECT_NE(read_file(at("report.jsonl")).find("\"holes\":2,\"back\":{\"result\":0,\"output\":\"out/sample_page_back.png\",\"holes\":2}"),
            std::string::npos)
      << read_file(at("report.jsonl"));
}

}  // namespace
