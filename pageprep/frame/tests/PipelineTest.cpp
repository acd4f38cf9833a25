// The module pipeline: order one- and two-sided, the current side, the stop
// rule, the real table's order, and the module result codes.
#include "pageprep/Pipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pageprep/AttributeStore.h"

namespace {

// One call as fake_entry saw it: the module's index in kFakes and the side flag read during the
// call. The tests compare the list of these with the expected order, so the entries must stay in
// the order of the calls.
struct Call {
  int module;
  int32_t front;
};

std::vector<Call> g_calls;
// The value -1 matches no fake, whose numbers run from 0 to 4, so resetting this one in SetUp is
// enough to disarm a failure that an earlier test set up.
int g_failing_module = -1;
int32_t g_failing_front = -1;
int32_t g_failure = 0;

// The module number is a template argument because the table's entries take only the bag, so each
// fake needs a function of its own.
template <int Module>
int32_t fake_entry(int32_t bag) {
  EXPECT_EQ(bag, 0);
  // Starts at -1, so a flag that was never set shows up in the record as neither side.
  int32_t front = -1;
  get_front_current_flag(0, &front);
  g_calls.push_back({Module, front});
  if (Module == g_failing_module && front == g_failing_front) return g_failure;
  return Module;  // non-negative results are not kept, except the last one
}

const module_entry kFakes[] = {
    {"M0", fake_entry<0>}, {"M1", fake_entry<1>}, {"M2", fake_entry<2>},
    {"M3", fake_entry<3>}, {"M4", fake_entry<4>},
};

class PipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_attribute_store();
    g_calls.clear();
    g_failing_module = -1;
  }
  void TearDown() override { clear_attribute_store(); }
};

TEST_F(PipelineTest, OneSidedCallsEachModuleOnceWithTheFrontCurrent) {
  // The 4 is what the last fake returned; the results 0 to 3 before it are dropped.
  EXPECT_EQ(run_module_table(kFakes, 5, 0), 4);
  ASSERT_EQ(g_calls.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(g_calls[i].module, i);
    EXPECT_EQ(g_calls[i].front, 1);
  }
}

TEST_F(PipelineTest, TwoSidedCallsEachModuleFrontThenBack) {
  EXPECT_EQ(run_module_table(kFakes, 5, 1), 4);
  ASSERT_EQ(g_calls.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    // Both sides of a module come before the next module: call 7 is module 3 (7 / 2) with the back
    // current (7 % 2 is 1).
    EXPECT_EQ(g_calls[i].module, i / 2);
    EXPECT_EQ(g_calls[i].front, i % 2 == 0 ? 1 : 0);
  }
  // The flag is not put back after the run: it still names the back, the side handled last.
  int32_t front = -1;
  get_front_current_flag(0, &front);
  EXPECT_EQ(front, 0);
}

TEST_F(PipelineTest, FirstNegativeResultStopsThePipeline) {
  g_failing_module = 2;
  g_failing_front = 0;
  g_failure = -24;
  EXPECT_EQ(run_module_table(kFakes, 5, 1), -24);
  // Modules 0 and 1 run on both sides (4 calls), then module 2 runs on the front and fails on the
  // back: 6 calls.
  ASSERT_EQ(g_calls.size(), 6u);
  EXPECT_EQ(g_calls.back().module, 2);
  EXPECT_EQ(g_calls.back().front, 0);
  g_calls.clear();
  g_failing_front = 1;
  g_failure = -183;
  EXPECT_EQ(run_module_table(kFakes, 5, 1), -183);
  // A failure on the front also skips the same module's back: 4 calls plus 1.
  EXPECT_EQ(g_calls.size(), 5u);
}

TEST_F(PipelineTest, ModuleOrder) {
  const char* expected[] = {"CDumpImg", "CDPICorr", "CHealth",   "CColorCorr", "CSkwDet",  "CHoleDet", "CHoleFil",
                            "CBlkPage", "CColrDet", "CSkwCorr",  "CSBkgDet",   "CBinarize", "CSBkgFil", "CAOrient",
                            "CRotate",  "CDespeck", "CBrdCrop",  "CBleach",    "CMergeFB"};
  static_assert(std::size(expected) == kPipelineModuleCount);
  const module_entry* modules = pipeline_modules();
  for (size_t i = 0; i < kPipelineModuleCount; ++i) EXPECT_STREQ(modules[i].name, expected[i]);
}

TEST_F(PipelineTest, RealPipelineWithNothingSwitchedOnSucceeds) {
  EXPECT_EQ(run_pipeline(1), 0);
  int32_t front = -1;
  get_front_current_flag(0, &front);
  EXPECT_EQ(front, 0);
}

TEST(ModuleErrors, MapTable) {
  // Several codes share one result, such as -7, -10 and -99 giving -155. A code without an entry
  // of its own gives -1, and so does a positive one such as 5.
  const std::pair<int32_t, int32_t> cases[] = {
      {0, 0},       {-1, -9},     {-2, -183},   {-3, -67},    {-4, -95},    {-5, -49},   {-6, -148},
      {-7, -155},   {-10, -155},  {-99, -155},  {-8, -12},    {-9, -24},    {-11, -13},  {-15, -13},
      {-18, -13},   {-19, -13},   {-12, -136},  {-13, -7},    {-14, -144},  {-16, -26},  {-17, -134},
      {-66, -153},  {-999, -319}, {-20, -1},    {-1000, -1},  {5, -1},      {-100, -1},  {INT32_MIN, -1},
  };
  for (const auto& [code, result] : cases) EXPECT_EQ(map_module_error(code), result) << code;
}

TEST(ModuleErrors, SetCurrentSide) {
  clear_attribute_store();
  EXPECT_EQ(set_current_side(0, 1), 0);
  int32_t flag = 0;
  get_attribute_int(0, kFrontCurrentKey, kAttributeValue, &flag);
  EXPECT_EQ(flag, 1);
  clear_attribute_store();
}

}  // namespace
