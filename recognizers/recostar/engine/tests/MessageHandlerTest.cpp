// The message-scope rule of the default handler, by tables of message
// sequences and through real client operations.
#include "tarn/recostar/MessageHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/PFolder.h"

namespace {

using RecoStar::InterfacePtr;

// One message as the scope rule sees it. Ids 24 and 25 open and close a scope, and the category
// alone tells whether a message is trouble: 0 is not, while 1, 2 and 3 each make the scope worth
// keeping.
struct Event {
  int32_t category;
  int32_t id;
};

constexpr Event kBegin{0, 24};
constexpr Event kEnd{0, 25};
constexpr Event kInfo{0, 7};
constexpr Event kWarning{1, 8};
constexpr Event kError{2, 9};
constexpr Event kFatal{3, 10};

struct ScopeCase {
  const char* name;
  std::vector<Event> events;
  std::vector<int32_t> keptIds;  // in order
};

class ScopeRule : public ::testing::TestWithParam<ScopeCase> {
 protected:
  // A fatal failure here keeps the test body from running, and that body already calls an engine
  // entry point.
  void SetUp() override { ASSERT_TRUE(recostar_test::UseStandInEngine()); }
};

TEST_P(ScopeRule, KeepsTheMessagesOfTroubledOutermostScopes) {
  RecoStar::DefaultMessageHandler handler;
  int serial = 0;
  for (const Event& e : GetParam().events) {
    InterfacePtr message;
    // Each message gets its own text, so that the marks are told apart.
    ASSERT_TRUE(StdApiCreateErrorInfo(e.category, nullptr, e.id,
                                      ("message " + std::to_string(++serial)).c_str(), message.Out()));
    handler.HandleError(message.Get());
  }
  std::vector<int32_t> kept;
  // The messages are read once the whole sequence is in, so a table row states the final content
  // and its order, not what was held on the way.
  for (const InterfacePtr& m : handler.Messages()) kept.push_back(RecoStar::MessageId(m.Get()));
  EXPECT_EQ(kept, GetParam().keptIds);
}

// Only the end of the outermost scope decides. In NestedErrorKeepsInnerScopes the depth goes 1, 2,
// 1, 0 and all six messages stay, the inner begin and end among them. In NextScopeStartsAfresh the
// second outermost begin drops the first scope's 24, 9 and 25, which leaves 24 and 7. OpenScope
// shows that clean messages are held until their scope ends.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ScopeRule,
    ::testing::Values(
        ScopeCase{"Clean", {kBegin, kInfo, kInfo, kEnd}, {}},
        ScopeCase{"ErrorInside", {kBegin, kInfo, kError, kInfo, kEnd}, {24, 7, 9, 7, 25}},
        ScopeCase{"WarningCounts", {kBegin, kWarning, kEnd}, {24, 8, 25}},
        ScopeCase{"FatalCounts", {kBegin, kFatal, kEnd}, {24, 10, 25}},
        ScopeCase{"NestedClean", {kBegin, kBegin, kInfo, kEnd, kEnd}, {}},
        ScopeCase{"NestedErrorKeepsInnerScopes",
                  {kBegin, kBegin, kError, kEnd, kInfo, kEnd},
                  {24, 24, 9, 25, 7, 25}},
        ScopeCase{"NextScopeStartsAfresh", {kBegin, kError, kEnd, kBegin, kInfo}, {24, 7}},
        ScopeCase{"ErrorOutsideAnyScope", {kError}, {9}},
        ScopeCase{"OpenScope", {kBegin, kInfo}, {24, 7}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MessageHandler, CleanClientOperationLeavesNothing) {
  ASSERT_TRUE(recostar_test::UseStandInEngine());
  RecoStar::DefaultMessageHandler handler;
  ASSERT_TRUE(handler.Register());
  RecoStar::PFolder folder = RecoStar::PFolder::FromString("<FullPageOperator/>");
  // The description has no Country, so the member removed here comes with the engine class itself.
  ASSERT_TRUE(folder.RemoveMember("Country"));
  EXPECT_TRUE(handler.Messages().empty());
  // A refused operation keeps its scope: begin, the client's error, end.
  RecoStar::PCollection none;
  EXPECT_FALSE(none.InsertMember("String", "x", nullptr));
  RecoStar::PFolder empty;
  EXPECT_FALSE(empty.RemoveMember("x"));
  // The three messages belong to RemoveMember alone: its outermost begin has cleared whatever the
  // refused InsertMember left behind.
  ASSERT_EQ(handler.Messages().size(), 3u);
  EXPECT_EQ(RecoStar::MessageId(handler.Messages()[0].Get()), 24);
  EXPECT_STREQ(RecoStar::MessageText(handler.Messages()[0].Get()), "PFolder::RemoveMember()");
  EXPECT_EQ(RecoStar::MessageId(handler.Messages()[1].Get()), 4);
  EXPECT_EQ(RecoStar::MessageId(handler.Messages()[2].Get()), 25);
  handler.Reset();
  EXPECT_TRUE(handler.Messages().empty());
  EXPECT_TRUE(handler.Unregister());
  // A handler can be taken off only once; the second call finds it no longer registered and
  // answers false.
  EXPECT_FALSE(handler.Unregister());
}

}  // namespace
