// How a pageprep batch ends when something is in its way: a multi-page TIFF
// cut short, results there already from an earlier run, and a stop signal
// (SIGINT, SIGTERM) in the middle of the batch, on one process and on
// workers. In each case nothing is lost in silence: the lost pages are
// named, the run says what it did, and the exit status tells the shell.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TiffStream.h"
#include "ToolFixture.h"
#include "pageprep/PageImages.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using namespace pageprep_tool::testing;
using tarn::tools::testing::ToolRun;

// A grey page of text bars on a dark backing, a little lighter per page.
void add_grey_page(pageprep_tool::TiffPageWriter* writer, int32_t width, int32_t height, int shade) {
  image_record page{};
  ASSERT_TRUE(pageprep_tool::new_record(width, height, 8, 1, &page));
  page.x_dpi = page.y_dpi = 100;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool sheet = x > width / 10 && x < width * 9 / 10 && y > height / 10 && y < height * 9 / 10;
      const bool bar = sheet && x > width / 5 && x < width * 4 / 5 && (y / 6) % 4 == 0;
      page.rows[y][x] = static_cast<uint8_t>(!sheet ? 30 : bar ? 20 : shade);
    }
  }
  std::string error;
  EXPECT_TRUE(writer->write(page, &error)) << error;
  pageprep_tool::free_record(&page);
}

// A multi-page LZW TIFF, each page's directory after its pixels (as
// libtiff and most scanners write them).
void save_grey_tiff(const std::string& path, int32_t pages, int32_t width, int32_t height) {
  pageprep_tool::TiffPageWriter writer;
  std::string error;
  ASSERT_TRUE(writer.open(path, &error)) << error;
  for (int32_t p = 0; p < pages; ++p) add_grey_page(&writer, width, height, 200 + p % 50);
  ASSERT_TRUE(writer.finish(&error)) << error;
}

bool has_part_file(const std::string& folder) {
  std::error_code ignored;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ignored)) {
    if (entry.path().extension() == ".part") return true;
  }
  return false;
}

using BatchEnds = PagePrepProcess;

// A TIFF cut to 3/4 of its bytes: the pages that are left are written, the
// first lost one is named with the reason, and the status says a page failed.
TEST_F(BatchEnds, ACutTiffNamesItsLostPages) {
  save_grey_tiff(at("whole.tif"), 8, 300, 400);
  const std::string bytes = read_file(at("whole.tif"));
  tarn::tools::testing::WriteFile(at("cut.tif"), bytes.substr(0, bytes.size() * 3 / 4));
  const ToolRun run = run_tool("-o out --bitonal --report report.jsonl cut.tif");
  EXPECT_EQ(run.code, 1) << run.err;
  const int32_t kept = pages_of(at("out/cut.tif"));
  EXPECT_GE(kept, 5) << run.err;
  EXPECT_LT(kept, 8) << run.err;
  // The first page that cannot be read is named; pages after it are lost.
  EXPECT_NE(run.err.find("cut.tif: page " + std::to_string(kept + 1) + " cannot be read: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(std::to_string(kept) + " done, 0 kept, "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(" 0 failed"), std::string::npos) << run.err;
  EXPECT_NE(read_file(at("report.jsonl")).find("\"page\":" + std::to_string(kept + 1) + ",\"result\":\"unreadable\""),
            std::string::npos);
}

// A second run into the folder of the first stops before any page and names
// the results in its way (those of every input, a back side's among them).
TEST_F(BatchEnds, ASecondRunStopsBeforeAnyPage) {
  save_grey(at("a.png"), 200, 260);
  save_grey(at("b.png"), 200, 260, 220);
  save_grey(at("back.png"), 200, 260, 225);
  ToolRun run = run_tool("-q -o out --bitonal a.png b.png");
  ASSERT_EQ(run.code, 0) << run.err;
  run = run_tool("-q -o out2 --bitonal --back back.png a.png");
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string first = read_file(at("out/a.tif"));

  run = run_tool("-o out --bitonal --report report.jsonl a.png b.png");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("out/a.tif exists already"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("out/b.tif exists already"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 result(s) of this run are there already: no page processed"), std::string::npos) << run.err;
  // No page was processed: no page line, no report, the results as they were.
  EXPECT_EQ(run.err.find("[1/2]"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(at("report.jsonl")));
  EXPECT_EQ(read_file(at("out/a.tif")), first);

  run = run_tool("-o out2 --bitonal --back back.png a.png");
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("out2/back.tif exists already"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[1/1]"), std::string::npos) << run.err;

  run = run_tool("-q -o out --overwrite --bitonal a.png b.png");
  EXPECT_EQ(run.code, 0) << run.err;
}

// The tool started on a batch and stopped by a signal once its first result
// line is out: no partial file is left, the summary is written and the
// status is 128 + the signal. On workers the signal is sent to the parent
// alone (kill PID) and to the whole group (as the terminal's Ctrl-C does).
TEST_F(BatchEnds, AStoppedBatchLeavesNoPartialFile) {
  // Enough pages that the batch is far from its end when the first is done.
  fs::create_directories(at("in"));
  save_grey_tiff(at("in/long.tif"), 60, 600, 800);
  std::string inputs = "in/long.tif";
  for (int i = 1; i <= 3; ++i) {
    fs::copy_file(at("in/long.tif"), at("in/long" + std::to_string(i) + ".tif"));
    inputs += " in/long" + std::to_string(i) + ".tif";
  }
  struct Case {
    int signal;
    int jobs;
    bool group;
  };
  const Case cases[] = {{SIGINT, 1, false}, {SIGTERM, 1, false}, {SIGINT, 3, true}, {SIGTERM, 3, false}};
  for (const Case& c : cases) {
    const std::string out = at("out"), err = at("err.txt");
    fs::remove_all(out);
    fs::remove(err);
    const std::string command = "exec '" + std::string(PAGEPREP_TOOL) + "' -j " + std::to_string(c.jobs) +
                                " -o out --deskew --crop --bitonal --report out/report.jsonl " + inputs + " 2>err.txt";
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so that the group can be signalled as a terminal would.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const std::string shell_line = "cd '" + folder_ + "' && " + command;
    const char* argv[] = {"/bin/sh", "-c", shell_line.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ), 0);
    posix_spawnattr_destroy(&attributes);
    // Waits for the first page's line (or the end of the program).
    int status = 0;
    bool ended = false;
    while (read_file(err).find(": -> ") == std::string::npos) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      ::usleep(10000);
    }
    ASSERT_FALSE(ended) << read_file(err);
    ::kill(c.group ? -pid : pid, c.signal);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string text = read_file(err);
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal) << text;
    EXPECT_FALSE(has_part_file(out)) << text;
    EXPECT_NE(text.find(std::string("pageprep: stopped by ") + (c.signal == SIGINT ? "SIGINT" : "SIGTERM") + ": "),
              std::string::npos)
        << text;
    // The first file was cut short: it is not left as if it were whole.
    EXPECT_NE(text.find("in/long.tif: stopped before its last page; out/long.tif not written"), std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(at("out/long.tif"))) << text;
    // The report holds a whole line for every page line on stderr.
    const std::string report = read_file(at("out/report.jsonl"));
    EXPECT_EQ(count_of(report, "\"result\":0"), count_of(text, ": -> ")) << text;
    EXPECT_EQ(report.empty() ? '\n' : report.back(), '\n');
  }
}

}  // namespace
