// Timing slots and the timing report, measured on a scripted counter.
#include "pageprep/Timing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestImages.h"
#include "pageprep/AttributeStore.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PagePrepKit.h"

namespace {

// The counter runs in microseconds; each read returns the next scripted value.
constexpr int64_t kFrequency = 1000000;
// The script and its read position belong together: values are consumed in order and stay in the
// vector, so the position must go back to 0 whenever the vector is cleared.
std::vector<int64_t> g_ticks;
size_t g_next_tick = 0;

// Once the script is used up every read gives 0, so tests that script nothing see a counter that
// stands still. The frequency pointer may be null.
void scripted_counter(int64_t* counter, int64_t* frequency) {
  *counter = g_next_tick < g_ticks.size() ? g_ticks[g_next_tick++] : 0;
  if (frequency != nullptr) *frequency = kFrequency;
}

// Sends the report through a temporary file, which must be rewound before it is read back. An
// empty result means the slot wrote nothing.
std::string report_of(int32_t slot, const char (*names)[kTimingNameLength] = nullptr) {
  std::FILE* file = std::tmpfile();
  report_timing_slot(names, slot, file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

class TimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter, the slots and the attribute store outlive a single test, so each test starts by
    // resetting all of them.
    set_timing_counter(scripted_counter);
    g_ticks.clear();
    g_next_tick = 0;
    timing_reset_all();
    clear_attribute_store();
  }
  void TearDown() override {
    set_timing_counter(nullptr);
    clear_attribute_store();
  }
  // Queues both readings before the calls that consume them, and expects start and stop to read
  // the counter once each. At 1,000,000 ticks a second, 1000 to 6000 is 5000 ticks, or 5 ms.
  static void run(int32_t slot, int64_t start, int64_t stop) {
    g_ticks.push_back(start);
    g_ticks.push_back(stop);
    timing_start_slot(slot);
    timing_stop_slot(slot);
  }
};

TEST_F(TimingTest, ReportLineAfterThreeRuns) {
  run(7, 1000, 6000);    // 5 ms
  run(7, 10000, 12000);  // 2 ms
  run(7, 20000, 29000);  // 9 ms
  // The total is 5 + 2 + 9 = 16 ms and the average 16 / 3 = 5.33. The numbers in parentheses tell
  // which run gave the extreme: the third was longest, the second shortest.
  EXPECT_EQ(report_of(7),
            "    #    7: Number:     3  Time:     16.00 Avg:      5.33 Max:      9.00 (    3) Min:      2.00 (    2) ms\n");
}

TEST_F(TimingTest, GroupHeadsHaveNoIndentAndNamesReplaceNumbers) {
  run(100, 0, 1500);
  run(101, 0, 250);
  EXPECT_EQ(report_of(100),
            " #  100:    Number:     1  Time:      1.50 Avg:      1.50 Max:      1.50 (    1) Min:      1.50 (    1) ms\n");
  EXPECT_EQ(report_of(101).substr(0, 12), "    #  101: ");
  // Names are looked up by slot number, so only entry 101 is filled; it takes the place of the "#
  // 101:" text while the indent stays.
  static char names[kTimingSlotCount][kTimingNameLength] = {};
  std::snprintf(names[101], kTimingNameLength, "Inner step");
  EXPECT_EQ(report_of(101, names).substr(0, 20), "    Inner step Numbe");
  EXPECT_EQ(report_of(102), "");  // never started
  EXPECT_EQ(report_of(3001), "");
}

// A reset slot stopped without a start measures from a start counter of 0;
// the summary shows its time (it has no count, so no average).
TEST_F(TimingTest, StopWithoutStartMeasuresFromZero) {
  // The single reading is consumed by the stop: 4000 ticks less a start of 0 is 4 ms.
  g_ticks = {4000};
  timing_stop_slot(0);
  EXPECT_EQ(report_of(0), "");
  EXPECT_NE(report_of(kTimingSummary).find("Time:      4.00 msecs Avg:      0.00 msecs"), std::string::npos);
}

TEST_F(TimingTest, SummaryAddsTheGroupHeads) {
  run(0, 0, 2000);
  run(0, 0, 4000);
  run(200, 0, 1000);
  run(201, 0, 50000);  // not a group head
  // Time is 2 + 4 + 1 = 7 ms. Avg adds up the averages of the slots, 6 / 2 = 3 for slot 0 and 1
  // for slot 200, giving 4 rather than 7 / 3. The 50 ms of slot 201 enter neither figure.
  EXPECT_EQ(report_of(kTimingSummary), std::string(81, '-') + "\n" + std::string(38, ' ') +
                                           "Time:      7.00 msecs Avg:      4.00 msecs\n");
}

// With timing on, a one-sided sheet appends the sheet header once and one
// line per module, each starting with its id in 20 characters.
TEST_F(TimingTest, ModuleReportOfOneSheet) {
  const std::string folder = fresh_folder("ModuleReport");
  const std::string report = folder + "/timing.txt";
  image_record page = make_pattern_image(8, 40, 30);
  image_record out{};
  // Timing is switched on and given its path through the settings text of the call itself, since
  // SetUp has emptied the attribute store.
  const std::string ops = "_LoadSettingsFile_<PropertyName=\"Qordel.Rql_Timing.Bool\" Value=\"1\">"
                          "_LoadSettingsFile_<PropertyName=\"Qordel.Rql_Timing_Pathfilenmae.String\" Value=\"" +
                          report + "\">";
  char messages[256] = "";
  ASSERT_EQ(page_prep_kit(ops.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr, nullptr), 0);
  release_page_prep_kit_image(&out);
  const std::string text = read_file(report);
  const std::string header = "\n\n############ Image Start ##############\n\n";
  // Stops the test here on a mismatch, because the line splitting below starts right after the
  // header.
  ASSERT_EQ(text.substr(0, header.size()), header);
  std::vector<std::string> lines;
  for (size_t at = header.size(), end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
  }
  // Must be an assertion that ends the test, as the checks below index up to lines[18].
  ASSERT_EQ(lines.size(), 19u);
  // The 12-character id is padded with 8 spaces on the left to fill its 20 columns.
  EXPECT_EQ(lines[0].substr(0, 29), "        CDumpImg.rql  #    0:");
  EXPECT_EQ(lines[4].substr(0, 21), "        CEdgeDet.rql ");
  EXPECT_EQ(lines[18].substr(0, 21), "        CMergeFB.rql ");
  // No ticks are scripted, so the times carry no information; the count of 1 shows that each
  // reported slot ran once.
  for (const auto& line : lines) EXPECT_NE(line.find("Number:     1"), std::string::npos) << line;
  free_image_record(&page);
}

// A report path that names a pipe is no report file: the page call neither
// waits for a reader nor writes into one that is there, and comes back
// with its page.
TEST_F(TimingTest, ReportPathThatIsAPipeIsNotWritten) {
  const std::string folder = fresh_folder("TimingPipe");
  const std::string pipe = folder + "/timing.txt";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string ops = "_LoadSettingsFile_<PropertyName=\"Qordel.Rql_Timing.Bool\" Value=\"1\">"
                          "_LoadSettingsFile_<PropertyName=\"Qordel.Rql_Timing_Pathfilenmae.String\" Value=\"" +
                          pipe + "\">";
  for (const bool with_reader : {true, false}) {
    // O_NONBLOCK lets the read end open at once although nobody writes yet. In the second pass no
    // reader exists, the case where a plain open for writing would block.
    const int reader = with_reader ? open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    ASSERT_EQ(reader >= 0, with_reader);
    image_record page = make_pattern_image(8, 40, 30);
    image_record out{};
    char messages[256] = "";
    EXPECT_EQ(page_prep_kit(ops.c_str(), messages, sizeof messages, &page, &out, nullptr, nullptr, nullptr, nullptr),
              0);
    EXPECT_NE(out.rows, nullptr);
    release_page_prep_kit_image(&out);
    free_image_record(&page);
    if (!with_reader) continue;
    char byte = 0;
    // An empty pipe gives 0 when no writer has it open and -1 when one still does; a result of 1
    // would mean report bytes had arrived.
    EXPECT_LE(read(reader, &byte, 1), 0) << "the report went into the pipe";
    close(reader);
  }
}

TEST_F(TimingTest, NoReportWhenTimingIsOff) {
  const std::string folder = fresh_folder("TimingOff");
  const std::string report = folder + "/timing.txt";
  // The path is set from the start, so a missing file can only be due to the switch: first it is
  // absent, then it holds 2, and neither counts as on.
  put_attribute_string(0, kTimingPathKey, kAttributeValue, report.c_str());
  module_timing_start(0);
  module_timing_stop(0, "X.rql", 1);
  put_attribute_int(0, kTimingSwitchKey, kAttributeValue, 2);
  module_timing_start(0);
  module_timing_stop(0, "X.rql", 1);
  EXPECT_FALSE(std::filesystem::exists(report));
  put_attribute_int(0, kTimingSwitchKey, kAttributeValue, 1);
  module_timing_start(0);
  module_timing_stop(0, "X.rql", 0);
  // With the switch at 1 the file begins directly with the module line, the id padded to 20
  // characters and no sheet header before it.
  EXPECT_EQ(read_file(report).substr(0, 21), "               X.rql ");
}

}  // namespace
