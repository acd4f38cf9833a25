// The result-document walk over scripted results of the stand-in engine, the
// enumerators' edge cases over a parser of our own, and the installation
// error of a missing result-parser library.
#include "tarn/recostar/ResultDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "tarn/Exceptions.h"
#include "tarn/recostar/POperator.h"
#include "tarn/recostar/PImageWorkItem.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace RecoStar;

// The field is part of the text here, so no insertion is needed before the job can run.
constexpr const char* kJob =
    "<_Project><FullPageOperator Name='Operator'><FullPageField Name='TextField'/>"
    "</FullPageOperator></_Project>";

// Runs a job under the script and gives the engine's result.
PObject RunScripted(const tarn::testing::RecoStarScript& script, const fs::path& scriptFile) {
  // The script has to be in place before the job runs, since it decides what result the engine
  // gives.
  script.Install(scriptFile);
  PProject project = PProject::FromString(kJob);
  recostar_test::SyntheticImage image(100, 200, 1, 300, 300);
  PObject result;
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and cannot be
  // used in a function that returns one. After a failure the caller gets an empty object.
  EXPECT_TRUE(project.Work(image.CreateWorkItem(), &result, false));
  // The project is ended before the result is handed back, so the callers read the result on its
  // own, after its job is over.
  project.Term();
  return result;
}

// The walk written out: one text line per element.
std::vector<std::string> Walk(ResultDocument& document) {
  std::vector<std::string> out;
  out.push_back("orientation " + std::to_string(document.GetOrientation()));
  // Each enumerator runs over a list that belongs to the current element one level up. The inner
  // ones are made inside the loop bodies and are gone before the outer one moves on, so none
  // outlives the element it reads from. A document without parser has no blocks, and the walk then
  // gives the orientation line alone.
  BlockEnumerator blocks(document.GetBlocks());
  while (blocks.Next()) {
    ResultBlock& block = blocks.Current();
    out.push_back("block skip=" + std::to_string(block.GetSkip()));
    LineEnumerator lines(block.GetLines());
    while (lines.Next()) {
      out.push_back("line");
      ItemEnumerator words(lines.Current().GetWords());
      while (words.Next()) {
        ResultItem& word = words.Current();
        out.push_back("word kind=" + std::to_string(word.GetKind()));
        ItemEnumerator chars(word.GetCharacters());
        while (chars.Next()) {
          ResultItem& c = chars.Current();
          // Made anew for each character, so values cannot carry over from the one before.
          ResultBox box;
          c.GetBox(box);
          out.push_back("char " + std::to_string(c.GetCode()) + " " + std::to_string(box.x) + "," +
                        std::to_string(box.y) + "," + std::to_string(box.dx1) + "," +
                        std::to_string(box.dy1) + "," + std::to_string(box.dx2) + "," +
                        std::to_string(box.dy2) + " c=" + std::to_string(c.GetConfidence()) +
                        " r=" + std::to_string(c.IsRejected()));
          AlternativeEnumerator alternatives(c.GetAlternatives());
          while (alternatives.Next()) {
            out.push_back("alt " + std::to_string(alternatives.Current().GetCode()) + " c=" +
                          std::to_string(alternatives.Current().GetConfidence()));
          }
        }
      }
    }
  }
  return out;
}

class ResultWalk : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recostar_test::UseStandInEngine()); }
  // As a member, the folder with the script file lasts for the whole test and not only for the run
  // of the job.
  tarn::testing::TempFolder temp_;
};

TEST_F(ResultWalk, EveryLevelReadsAsScripted) {
  tarn::testing::RecoStarScript script;
  // Each call adds to the element last opened one level up, and Alt to the character before it.
  // The second Line of the first block gets no words, and neither Word(10) nor Word(9) ends the
  // line it stands in.
  script.Orientation(90)
      .Block()
      .Line()
      .Word()
      .Char('A', 10, 20, 5, 0, 0, 8, 255)
      .Alt('4', 100)
      .Alt(u'\u00c4', 50)
      .Char('B', 16, 20, 5, 0, 0, 8, 0, true)
      .Word(10)
      .Char(u'\u20ac', 30, 20, 6, 0, 0, 8, 128)
      .Line()
      .Block(true)
      .Line()
      .Word(9);
  const PObject result = RunScripted(script, temp_.File("script.txt"));
  ResultDocument document = ResultDocument::Open(result);
  ASSERT_TRUE(document.HasParser());
  // Codes are printed as numbers: 'A' is 65, '4' is 52, U+00C4 is 196 and U+20AC is 8364. The
  // empty line shows as "line" with nothing beneath, directly followed by the next block.
  const std::vector<std::string> expected = {
      "orientation 90", "block skip=0", "line", "word kind=0", "char 65 10,20,5,0,0,8 c=255 r=0",
      "alt 52 c=100", "alt 196 c=50", "char 66 16,20,5,0,0,8 c=0 r=1", "word kind=10",
      "char 8364 30,20,6,0,0,8 c=128 r=0", "line", "block skip=1", "line", "word kind=9"};
  EXPECT_EQ(Walk(document), expected);
}

TEST_F(ResultWalk, EmptyResultHasNoBlocks) {
  // An empty script still gives a result that the parser accepts, unlike the refused results
  // below. HasParser tells the two apart, as the walk gives the same single line for both.
  const PObject result = RunScripted(tarn::testing::RecoStarScript(), temp_.File("script.txt"));
  ResultDocument document = ResultDocument::Open(result);
  ASSERT_TRUE(document.HasParser());
  EXPECT_EQ(Walk(document), std::vector<std::string>{"orientation 0"});
}

TEST_F(ResultWalk, ParserThatRefusesTheResultGivesNoDocument) {
  // The parser is made but does not accept the result. Open answers with an empty document and no
  // exception, and that document can still be walked.
  const PObject result = RunScripted(tarn::testing::RecoStarScript().Fail("SetResult"),
                                     temp_.File("script.txt"));
  ResultDocument document = ResultDocument::Open(result);
  EXPECT_FALSE(document.HasParser());
  EXPECT_EQ(document.GetOrientation(), 0);
  EXPECT_EQ(Walk(document), std::vector<std::string>{"orientation 0"});
  // Neither is a result that is not one.
  EXPECT_FALSE(ResultDocument::Open(PObject()).HasParser());
}

TEST_F(ResultWalk, ParserThatCannotBeMadeGivesNoDocument) {
  // Here the library loads and only the making of the parser fails, which counts as "no document".
  // A library that will not load is an installation error and throws.
  const PObject result = RunScripted(tarn::testing::RecoStarScript().Fail("ParserCreate"),
                                     temp_.File("script.txt"));
  EXPECT_FALSE(ResultDocument::Open(result).HasParser());
}

void ExpectInstallationError(const PObject& result) {
  try {
    ResultDocument::Open(result);
    // Reached only if Open returns. An exception of another type is not caught here and fails the
    // test as well.
    FAIL() << "no exception";
  } catch (const Tarn::BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 3002);
    EXPECT_EQ(e.GetMessageText(), L"Installation error: Library 'StdApiResultParser.dll' is missing.");
  }
}

TEST_F(ResultWalk, ResultParserThatWillNotLoadIsTheRecognizersFailure) {
  // The load is refused although the file exists, and the message still says that the library is
  // missing: both causes end in the same error 3002.
  const PObject result = RunScripted(tarn::testing::RecoStarScript().Fail("load:StdApiResultParser"),
                                     temp_.File("script.txt"));
  ExpectInstallationError(result);
}

TEST(ResultParserLibrary, MissingFileIsTheRecognizersFailure) {
  // An engine folder with everything but the result-parser library.
  tarn::testing::TempFolder temp;
  const fs::path bin = temp.path() / "bin";
  fs::create_directories(bin);
  // These three are enough to run a job. The result parser is left out, so its absence can show
  // only when a result is opened.
  for (const char* name : {"StdApiRegistry.dll", "img.dll", "recognition.dll"}) {
    fs::copy_file(tarn::testing::RecoStarEngineFolder() / name, bin / name);
  }
  // The path has to be set before the job runs, so that the engine comes from the reduced folder.
  // This test stands outside the fixture, which would have chosen the complete one.
  ASSERT_TRUE(SetEngineLibraryPath(tarn::platform::FromUtf8(bin.string()).c_str()));
  const PObject result = RunScripted(tarn::testing::RecoStarScript(), temp.File("script.txt"));
  // The job itself succeeds without the parser library, which places the failure in Open.
  ASSERT_TRUE(result.IsAttached());
  ExpectInstallationError(result);
}

// A parser of our own for the enumerators' edge cases: answers `step` for
// every position and counts the calls.
class FakeParser : public stdapi::IResultParser {
 public:
  explicit FakeParser(int32_t step) : step_(step) {}
  void* QueryInterface(const char*) override { return nullptr; }
  uint32_t AddRef() override { return ++refs; }
  // Only counts and never deletes, because the parser lives on the test's stack.
  uint32_t Release() override { return --refs; }
  uint32_t GetClassId() override { return 1; }
  bool IsKindOf(const char* t) override { return std::string(t) == stdapi::kKindResultParser; }
  const char* GetClassName() override { return "_ResultParser"; }
  const char* GetName() override { return ""; }
  // Records what the enumerator asks, so that the tests can check the positions and remaining
  // lengths as well as the number of elements.
  int32_t Step(int32_t position, int32_t remaining) override {
    positions.push_back(position);
    remainders.push_back(remaining);
    return step_;
  }
  bool GetBox(int32_t*) override { return false; }
  int32_t GetKind() override { return 0; }
  int32_t GetConfidence() override { return 0; }
  uint8_t IsRejected() override { return 0; }
  int32_t GetCode() override { return 0; }
  bool GetAlternatives(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  bool GetCharacters(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  int32_t GetOrientation() override { return 0; }
  int32_t GetSkip() override { return 0; }
  bool GetWords(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  bool SetResult(stdapi::IObject*) override { return false; }
  bool GetBlocks(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }
  bool GetLines(stdapi::IObject*, stdapi::ResultRegion*) override { return false; }

  // Starts at 1 for the test's own hold on the object, so balanced use brings it back to 1.
  uint32_t refs = 1;
  std::vector<int32_t> positions;
  std::vector<int32_t> remainders;

 private:
  int32_t step_;
};

TEST(ResultEnumerator, UnfilledListEndsAtOnce) {
  ResultList list;
  ItemEnumerator items(list);
  EXPECT_FALSE(items.Next());
}

TEST(ResultEnumerator, StepOfNothingEndsTheLevel) {
  FakeParser parser(0);
  ResultList list;
  // The second value is the start and the third the end of the region, so there are units left
  // here. The level ends because of the step of 0, which would otherwise keep the position at 1
  // for ever.
  list.region = stdapi::ResultRegion{0, 1, 5, nullptr};
  list.child = &parser;
  {
    // The inner block destroys the enumerator before the reference count is checked, so a
    // reference it failed to give back would show.
    ItemEnumerator items(list);
    EXPECT_FALSE(items.Next());
  }
  // The parser is asked once and not again after it answered 0.
  EXPECT_EQ(parser.positions, std::vector<int32_t>{1});
  list.child = nullptr;
  EXPECT_EQ(parser.refs, 1u);
}

TEST(ResultEnumerator, StepsThroughTheRegionByTheParsersUnits) {
  FakeParser parser(3);
  ResultList list;
  list.region = stdapi::ResultRegion{0, 2, 9, nullptr};
  list.child = &parser;
  int count = 0;
  {
    ItemEnumerator items(list);
    while (items.Next()) ++count;
  }
  EXPECT_EQ(count, 3);  // positions 2, 5 and 8; 11 lies past the end
  EXPECT_EQ(parser.positions, (std::vector<int32_t>{2, 5, 8}));
  // What remains is the end less the position: 9 - 2, 9 - 5 and 9 - 8. The last step of 3 is
  // longer than the 1 unit left, and the element at 8 still counts.
  EXPECT_EQ(parser.remainders, (std::vector<int32_t>{7, 4, 1}));
  list.child = nullptr;
}

TEST(ResultEnumerator, HugeStepCannotOverflowThePosition) {
  FakeParser parser(INT32_MAX);
  ResultList list;
  // One unit is left, at INT32_MAX - 1. The element there is given out, but adding the step to the
  // position would pass the range of 32 bits, so the second Next has to end the level without
  // forming that sum.
  list.region = stdapi::ResultRegion{0, INT32_MAX - 1, INT32_MAX, nullptr};
  list.child = &parser;
  {
    ItemEnumerator items(list);
    EXPECT_TRUE(items.Next());
    EXPECT_FALSE(items.Next());
  }
  list.child = nullptr;
}

TEST(ResultItem, WithoutParserEverythingIsZero) {
  ResultItem item;
  ResultBox box;
  item.GetBox(box);
  EXPECT_EQ(box.x + box.y + box.dx1 + box.dy1 + box.dx2 + box.dy2, 0);
  EXPECT_EQ(item.GetCode(), 0);
  EXPECT_EQ(item.IsRejected(), 0);
  EXPECT_EQ(item.GetConfidence(), 0);
  EXPECT_EQ(item.GetKind(), 0);
  // Without a parser the item still gives a reference to a list, one that was never filled, so
  // callers can hand it to an enumerator without a check and get no elements.
  ResultList& list = item.GetCharacters();
  EXPECT_EQ(list.region.start, 0);
  EXPECT_FALSE(list.child);
}

}  // namespace
