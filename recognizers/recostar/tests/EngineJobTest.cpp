// The engine job that a pass builds from a profile, as the stand-in engine
// records it, the parameter mappings, the engine's set-up and its queries.
#include "internal/EngineAdapter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "RecoStarTestSupport.h"
#include "internal/ResultParser.h"
#include "tarn/Exceptions.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/ZoneRecogProfileRecoStar.h"

namespace {

using namespace Tarn;
using recostar_test::EngineRun;
namespace fs = std::filesystem;

constexpr const char* kField = "Operator/Forms/#0/RecoOperators/#0/";
constexpr const char* kPageField = "Operator/TextField/";
// Unlike the two field paths above it has no trailing slash, so a test adds "/Deskew" or
// "/AutoRotate" itself.
constexpr const char* kSequence = "Operator/ImageProcessing/BinaryImageSequence";

// A parser that only counts characters.
class Counter : public ResultParser {
 public:
  void OnStartLine(int32_t) override {}
  void OnEndLine() override {}
  void OnStartWord(int32_t) override {}
  void OnCharacter(wchar_t, int32_t, int32_t, int32_t, int32_t, double, bool) override { ++characters; }
  void OnAlternative(wchar_t, int32_t, int32_t, int32_t, int32_t, double) override {}
  void OnEndDocument() override {}
  void OnOrientation(int32_t) override {}
  // Declines alternatives; the tests look at the job that was built, not at the details of the
  // recognized text.
  bool WantsAlternatives() override { return false; }
  int characters = 0;
};

using recostar_test::Held;

// GoogleTest makes a new fixture for each test, so a test starts without recorded runs and may
// check that Runs() is empty to show that no job reached the engine.
class EngineJob : public ::testing::Test {
 protected:
  void SetUp() override {
    // The job tests depend on these numbers: FormJobCarriesTheZoneSettings expects width 64,
    // height 32, one bit per pixel and 300 dpi again in the recorded image.
    tarn::testing::MakeBlankPage(image_.get(), tarn::testing::PageKind::kBitonal, 64, 32, 300, 300);
  }

  // Runs one job and checks its success against expectOk without ending the test on a mismatch.
  // The result is the last run recorded so far, or an empty one if there is none. After a failed
  // job it may therefore be the record of an earlier job, which is why the failure tests look at
  // error_ and Runs() instead of the result.
  tarn::testing::RecoStarRun Run(RecogProfileRecoStar* settings, bool detect, bool expectOk = true) {
    Counter counter;
    // Cleared first, so that whatever the test reads afterwards was set by this job and not by one
    // before it.
    error_.clear();
    EXPECT_EQ(RunEngineRecognition(image_.get(), settings, detect, error_, &counter), expectOk)
        << tarn::platform::ToUtf8(error_);
    const auto runs = engine_.Runs();
    return runs.empty() ? tarn::testing::RecoStarRun() : runs.back();
  }

  static std::string Param(const tarn::testing::RecoStarRun& run, const std::string& path) {
    const auto found = run.params.find(path);
    return found == run.params.end() ? "<none>" : found->second;
  }

  // Declared first, so it is built before the image and outlives it, and also outlives the members
  // of derived fixtures.
  EngineRun engine_;
  tarn::testing::ImageRef image_;
  std::wstring error_;
};

// Starts from predefined zone profile 3 and changes some settings. The expected values below are
// thus a mix of what is set here and what the profile or the job builder supplies, and a change to
// that predefined profile can break this test too.
TEST_F(EngineJob, FormJobCarriesTheZoneSettings) {
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(3));
  // An empty name asks for no pre-processing file. This fixture writes none, and a name without a
  // file makes the job fail, as MissingIppFileFailsWithTheEnginesText shows.
  zone->SetIPP(L"");
  zone->SetLanguages(L"GERMANY;AUSTRIA");
  zone->SetCharacterSet(L"[0-9,]");
  // The blanks are deliberate: the engine must get the trimmed and anchored form "^[0-9]+$".
  zone->SetPattern(L"  [0-9]+ ");
  zone->SetLogicalContext(false);
  zone->SetDictComplete(true);
  zone->SetHandPitch(RSPT_Fixed);
  const auto run = Run(zone.profile, false);
  ASSERT_TRUE(run.image.has_value());
  EXPECT_EQ(run.image->width, 64);
  EXPECT_EQ(run.image->height, 32);
  EXPECT_EQ(run.image->bitsPerPixel, 1);
  EXPECT_EQ(run.image->xResolution, 300);
  EXPECT_EQ(run.image->flags, 0x80);
  EXPECT_EQ(run.objects.at("Operator"), "FormOperator");
  EXPECT_EQ(run.objects.at("Operator/Forms/#0/RecoOperators/#0"), "IcrField");
  EXPECT_EQ(Param(run, "Operator/Country"), "GERMANY;AUSTRIA");
  const std::string f = kField;
  EXPECT_EQ(Param(run, f + "SyntaxMode"), "3");
  EXPECT_EQ(Param(run, f + "CharacterSet"), "[0-9,]");
  EXPECT_EQ(Param(run, f + "Pattern"), "^[0-9]+$");
  EXPECT_EQ(Param(run, f + "LogicalContext"), "0");
  EXPECT_EQ(Param(run, f + "TrigramMode"), "2");
  EXPECT_EQ(Param(run, f + "NumberOfLines"), "-1");
  EXPECT_EQ(Param(run, f + "ReaderSelection"), "3");
  EXPECT_EQ(Param(run, f + "DictionaryFileName"), "");
  EXPECT_EQ(Param(run, f + "DictionaryMode"), "5");
  EXPECT_EQ(Param(run, f + "MachinetypeMinConfidence"), "10");
  EXPECT_EQ(Param(run, f + "HandprintPitch"), "-3");
  EXPECT_EQ(Param(run, f + "Font"), "2");
  EXPECT_EQ(Param(run, f + "HandprintMinConfidence"), "10");
  // The lookup uses at(), so a job without this zone throws and fails the test instead of
  // comparing a default value.
  EXPECT_EQ(run.zones.at(f + "Zone"), (std::array<int32_t, 5>{1, 0, 0, 0, 0}));
  // Orientation detection was off for this run, so the job must hold no AutoRotate step; the
  // full-page test below checks the opposite case.
  EXPECT_EQ(run.objects.count(std::string(kSequence) + "/AutoRotate"), 0u);
}

// The page job uses another operator and another field path than the form job, so a parameter has
// to be looked up under kPageField here.
TEST_F(EngineJob, FullPageJobWithOrientationDetection) {
  Held<PageRecogProfileRecoStar> page(PageRecogProfileRecoStar::Create(0));
  page->SetIPP(L"");
  const auto run = Run(page.profile, true);
  EXPECT_EQ(run.objects.at("Operator"), "FullPageOperator");
  EXPECT_EQ(run.objects.at("Operator/TextField"), "FullPageField");
  const std::string f = kPageField;
  EXPECT_EQ(Param(run, f + "SyntaxMode"), "1");
  EXPECT_EQ(Param(run, f + "NumberOfLines"), "-12");
  // The full-page field must not receive these three at all; an empty value would fail here just
  // as a wrong one would.
  EXPECT_EQ(Param(run, f + "HandprintPitch"), "<none>");
  EXPECT_EQ(Param(run, f + "Font"), "<none>");
  EXPECT_EQ(Param(run, f + "HandprintMinConfidence"), "<none>");
  const std::string rotate = std::string(kSequence) + "/AutoRotate";
  EXPECT_EQ(run.objects.at(rotate), "BinaryAutoRotateOperator");
  EXPECT_EQ(Param(run, rotate + "/DocumentOrientation"), "0");
  EXPECT_EQ(Param(run, rotate + "/InputOrientation"), "1");
}

// One profile serves all cases and keeps what earlier cases set. This works because each case
// reads only the parameter its own setter controls, and the next case of the same setter
// overwrites the value.
TEST_F(EngineJob, SettingsMapToEngineValues) {
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"");
  const std::string f = kField;
  // A row pairs a setter and a raw number with the parameter it should show up in. The setters are
  // lambdas without captures, which is what lets them convert to a plain function pointer.
  struct Case {
    void (*set)(ZoneRecogProfileRecoStar*, int32_t);
    int32_t value;
    const char* parameter;
    const char* expected;
  };
  auto syntax = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetSyntax(RecoStarSyntaxType(v)); };
  auto trigram = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetTrigramMode(RecoStarTrigramType(v)); };
  auto lines = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetLines(RecoStarLinesType(v)); };
  auto machine = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetMachinePitch(RecoStarPitchType(v)); };
  auto font = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetFont(RecoStarFontType(v)); };
  auto engine = [](ZoneRecogProfileRecoStar* p, int32_t v) { p->SetEngine(RecoStarEngineType(v)); };
  // The mapping is neither the identity nor one to one. Syntax 0 becomes "1" and 1 becomes "3",
  // while 2 and 7 stay as they are; lines -2, -3 and -4 all become "-12"; machine pitch -2 and -3
  // change places. Several settings can therefore not be told apart in the finished job.
  const Case cases[] = {
      {syntax, 0, "SyntaxMode", "1"},        {syntax, 1, "SyntaxMode", "3"},
      {syntax, 2, "SyntaxMode", "2"},        {syntax, 7, "SyntaxMode", "7"},
      {trigram, 0, "TrigramMode", "0"},      {trigram, 1, "TrigramMode", "2"},
      {trigram, 2, "TrigramMode", "2"},      {lines, -1, "NumberOfLines", "-1"},
      {lines, -2, "NumberOfLines", "-12"},   {lines, -3, "NumberOfLines", "-12"},
      {lines, -4, "NumberOfLines", "-12"},   {lines, 7, "NumberOfLines", "-10"},
      {machine, -1, "MachinetypePitch", "-1"}, {machine, -2, "MachinetypePitch", "-3"},
      {machine, -3, "MachinetypePitch", "-2"}, {font, 0, "Font", "-1"},
      {font, 1, "Font", "-3"},               {font, 3, "Font", "2"},
      {font, 4, "Font", "3"},                {font, 8, "Font", "7"},
      {engine, 1, "ReaderSelection", "3"},
  };
  for (const Case& c : cases) {
    c.set(zone.profile, c.value);
    EXPECT_EQ(Param(Run(zone.profile, false), f + c.parameter), c.expected) << c.parameter << " " << c.value;
  }
}

// White space at both ends is trimmed, then "^" and "$" are added only where they are missing, so
// "^ab" becomes "^ab$" and not "^^ab$". A pattern of nothing but white space becomes empty rather
// than "^$".
TEST(EnginePattern, Normalized) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"  [0-9]+ ", L"^[0-9]+$"}, {L"^ab$", L"^ab$"}, {L"^ab", L"^ab$"},
      {L"ab$", L"^ab$"},           {L" \t\n ", L""},    {L"", L""}};
  for (const auto& [pattern, expected] : cases) EXPECT_EQ(NormalizePattern(pattern), expected);
}

class EngineJobFiles : public EngineJob {
 protected:
  // Wraps the given operator elements in the collection that kSequence points to, so an element
  // named Deskew is expected at kSequence + "/Deskew". The name is used as it stands, extension
  // included. The temporary stream closes at the end of the statement, so the file is complete
  // before the next run reads it.
  void WriteIpp(const char* name, const std::string& sequence) {
    std::ofstream(tree_.Folder("IPP") / name)
        << "<_Project><ImageSequence2Operator Name=\"Operator\"><_Collection Name=\"BinaryImageSequence\">"
        << sequence << "</_Collection></ImageSequence2Operator></_Project>";
  }
  recostar_test::PrivateEngineTree tree_;
};

// The profile names only "Fast", and no "Fast.ar.ipp" or "Fast.nr.ipp" is spelled out in it;
// whichever of the two exists has to be found and its operators merged into the job.
TEST_F(EngineJobFiles, IppOperatorIsMergedFromTheFileThatExists) {
  WriteIpp("Fast.ar.ipp", "<BinaryDeskewOperator Name=\"Deskew\"/>"
                          "<BinaryAutoRotateOperator Name=\"AutoRotate\"/>");
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"Fast");
  const auto run = Run(zone.profile, false);
  EXPECT_EQ(run.objects.at(std::string(kSequence) + "/Deskew"), "BinaryDeskewOperator");
  // Without orientation detection the file's own AutoRotate goes.
  EXPECT_EQ(run.objects.count(std::string(kSequence) + "/AutoRotate"), 0u);
  // By the time of the second run only the "nr" file is left. The profile is not touched in
  // between, so the test also shows that the file is looked up anew for each job.
  WriteIpp("Fast.nr.ipp", "<BinaryDespeckleOperator Name=\"Despeckle\"/>");
  fs::remove(tree_.Folder("IPP") / "Fast.ar.ipp");
  const auto second = Run(zone.profile, false);
  EXPECT_EQ(second.objects.at(std::string(kSequence) + "/Despeckle"), "BinaryDespeckleOperator");
}

// The fall-back names replace the first ".ipp" of the path, which for a
// name holding ".ipp" itself is inside the name, not at its end.
TEST_F(EngineJobFiles, IppFallBackReplacesTheFirstIppOfThePath) {
  // The setting "Fast.ipp copy" leads to the file name "Fast.ipp copy.ipp". Replacing its first
  // ".ipp" by ".ar.ipp" gives "Fast.ar.ipp copy.ipp"; replacing the last one would give "Fast.ipp
  // copy.ar.ipp", which is not there.
  WriteIpp("Fast.ar.ipp copy.ipp", "<BinaryDeskewOperator Name=\"Deskew\"/>");
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"Fast.ipp copy");
  const auto run = Run(zone.profile, false);
  EXPECT_EQ(run.objects.at(std::string(kSequence) + "/Deskew"), "BinaryDeskewOperator");
  fs::remove(tree_.Folder("IPP") / "Fast.ar.ipp copy.ipp");
  WriteIpp("Fast.nr.ipp copy.ipp", "<BinaryDespeckleOperator Name=\"Despeckle\"/>");
  const auto second = Run(zone.profile, false);
  EXPECT_EQ(second.objects.at(std::string(kSequence) + "/Despeckle"), "BinaryDespeckleOperator");
}

TEST_F(EngineJobFiles, MissingIppFileFailsWithTheEnginesText) {
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"Nowhere");
  // The last argument tells Run to expect failure; its result is of no use here, since no run is
  // recorded.
  Run(zone.profile, false, false);
  EXPECT_FALSE(error_.empty());
  EXPECT_TRUE(engine_.Runs().empty());
}

TEST_F(EngineJobFiles, IppNameMustBeABareFileName) {
  WriteIpp("Fast.ipp", "");
  // A file does exist outside the IPP folder, while the error text expected below shows that the
  // name itself is refused, before the job reaches the engine.
  std::ofstream(tree_.temp.path() / "Outside.ipp") << "<_Project/>";
  // The four names cover climbing with backslashes, an absolute path with slashes, a drive letter
  // and the bare parent folder.
  for (const wchar_t* name : {L"..\\..\\..\\Outside", L"/etc/x", L"C:\\x", L".."}) {
    Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
    zone->SetIPP(name);
    Run(zone.profile, false, false);
    EXPECT_EQ(error_, std::wstring(L"Image pre-processing name is not a file name. (") + name + L")");
  }
  EXPECT_TRUE(engine_.Runs().empty());
}

TEST_F(EngineJobFiles, DictionaryFileIsPassedOrItsAbsenceReported) {
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"");
  const fs::path own = tree_.temp.path() / "Streets.txt";
  // The path is set while the file does not exist yet; it is written only after the first run has
  // failed.
  zone->SetDictionary(recostar_test::Wide(own));
  // Without its source and without content, the engine's copy in the data
  // folder is missing too; the error names that file.
  Run(zone.profile, false, false);
  EXPECT_EQ(error_, L"Dictionary not found. (C:\\ProgramData\\Zelkor\\Data\\Dict\\Streets.txt)");
  EXPECT_TRUE(engine_.Runs().empty());
  // Once the source exists the unchanged profile succeeds, so the file is looked for in each job
  // and not when the dictionary is set.
  std::ofstream(own) << "Hauptstrasse\r\n";
  const auto run = Run(zone.profile, false);
  std::string passed = Param(run, std::string(kField) + "DictionaryFileName");
  // Backslashes become slashes so that the comparison does not depend on the separator the job
  // used.
  for (char& c : passed) c = c == '\\' ? '/' : c;
  EXPECT_EQ(passed, own.string());
}

// Points CommonProgramFiles at an empty folder, so the engine's bin folder below it cannot be
// found. The error has to name the full path that was tried.
TEST(EngineSetUp, MissingEngineFolderIsReported) {
  tarn::testing::TempFolder empty;
  tarn::platform::SetEnv(L"CommonProgramFiles", recostar_test::Wide(empty.path()));
  std::wstring error;
  EXPECT_FALSE(InitializeEngine(error));
  EXPECT_EQ(error, L"Could not initialize engine. (" + recostar_test::Wide(empty.path()) +
                       L"\\Zelkor\\RecoStar50\\bin)");
  // Without an engine the count is -1, which a caller can tell from an empty list.
  EXPECT_EQ(EngineGetCountryCount(), -1);
  // Filled beforehand, so the check below proves that a failed query empties the answer rather
  // than leaving it alone.
  std::wstring answer = L"x";
  EXPECT_FALSE(EngineIsCombinable(L"USA", answer));
  EXPECT_EQ(answer, L"");
}

// No engine is set up here, yet the error speaks of the arguments: they are checked before the
// engine matters.
TEST(EngineSetUp, NullArgumentsAreReported) {
  std::wstring error;
  EXPECT_FALSE(RunEngineRecognition(nullptr, nullptr, false, error, nullptr));
  EXPECT_EQ(error, L"At least one of the required arguments is NULL.");
}

TEST(EngineSetUp, RefusedStepGivesTheEnginesMessages) {
  EngineRun engine;
  engine.Script(tarn::testing::RecoStarScript().Fail("Init", 4, "no licence"));
  tarn::testing::ImageRef image;
  tarn::testing::MakeBlankPage(image.get(), tarn::testing::PageKind::kBitonal, 16, 16, 300, 300);
  Held<ZoneRecogProfileRecoStar> zone(ZoneRecogProfileRecoStar::Create(-1));
  zone->SetIPP(L"");
  std::wstring error;
  Counter counter;
  EXPECT_FALSE(RunEngineRecognition(image.get(), zone.profile, false, error, &counter));
  // Searched for and not compared as a whole, since the text may list further messages collected
  // around the failed step.
  EXPECT_NE(error.find(L"Category : Error\nMessageId : 4\nDescription : no licence"), std::wstring::npos)
      << tarn::platform::ToUtf8(error);
}

// Indexes count only the countries that are kept. Of the three scripted ones the middle one is
// dropped, so index 1 is GERMAN, the third, and index 2 is already out of range.
TEST(EngineQueries, CountryListLeavesOutJapanLatinOnly) {
  EngineRun engine;
  engine.Script(tarn::testing::RecoStarScript()
                    .Country("USA", 1, 1252, "ENGLISH")
                    .Country("JAPAN_LATIN_ONLY", 1, 932, "JAPANESE")
                    .Country("GERMAN", 2, 1252, "GERMAN"));
  ASSERT_EQ(EngineGetCountryCount(), 2);
  std::wstring name, languages;
  // Type and code page start with values other than the expected ones, so a query that fills
  // nothing in would fail the checks.
  CountryType type = CT_None;
  int32_t codePage = 0;
  EngineGetCountryInfo(1, name, type, codePage, languages);
  EXPECT_EQ(name, L"GERMAN");
  EXPECT_EQ(type, CT_Language);
  EXPECT_EQ(codePage, 1252);
  EXPECT_EQ(languages, L"GERMAN");
  EXPECT_THROW(EngineGetCountryInfo(2, name, type, codePage, languages), OutOfBoundsException);
  EXPECT_THROW(EngineGetCountryInfo(-1, name, type, codePage, languages), OutOfBoundsException);
}

TEST(EngineQueries, CombinationsAreTestedPairByPair) {
  EngineRun engine;
  // Only B with C is refused. For "A;B;C" the pairs with A pass and the answer is "B;C"; for
  // "C;A;B" it is "C;B", so the answer keeps the order of the list. An empty entry, as in "A;;B",
  // does no harm.
  engine.Script(tarn::testing::RecoStarScript().Incompatible("B", "C"));
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"A;B;C", L"B;C"}, {L"A;;B", nullptr}, {L"USA", nullptr}, {L"", nullptr}, {L"C;A;B", L"C;B"}};
  for (const auto& [countries, answer] : cases) {
    std::wstring out;
    // A null answer in the table stands for a list that can be combined, and then the output has
    // to be empty.
    EXPECT_EQ(EngineIsCombinable(countries, out), answer == nullptr) << countries;
    EXPECT_EQ(out, answer == nullptr ? L"" : answer);
  }
}

TEST(EngineQueries, SyntaxTestsAskTheEngine) {
  std::wstring message;
  EXPECT_TRUE(EngineTestCharacterSet(L"[0-9]", message));
  EXPECT_FALSE(EngineTestCharacterSet(L"[0-9", message));
  EXPECT_FALSE(message.empty());
  // Emptied, so that the last check cannot pass on the text left by the character set test.
  message.clear();
  EXPECT_TRUE(EngineTestRegex(L"  [0-9]+  ", message));
  EXPECT_FALSE(EngineTestRegex(L"(ab", message));
  EXPECT_FALSE(message.empty());
}

}  // namespace
