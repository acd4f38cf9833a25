// The A2iA engine wrappers through the real load path: the stand-in engines
// below CommonProgramFiles of the build tree, scripted and recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <filesystem>

#include <tiffio.h>

#include "A2iATestSupport.h"
#include "tarn/A2iAEngine.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecognizerA2iA.h"
#include "tarn/ZoneRecognizerExceptionA2iA.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

using a2ia_test::EngineFiles;
using a2ia_test::Page;
using CheckStatics = A2iAEngineWrapper<a2ia_detail::CheckReaderTraits>;
using FieldStatics = A2iAEngineWrapper<a2ia_detail::FieldReaderTraits>;

std::wstring CommonFiles() { return tarn::platform::GetEnv(L"CommonProgramFiles").value_or(L""); }
// The path the wrapper is expected to build below a root. The load error quotes it, so it must
// match to the character, backslashes included.
std::wstring FieldReaderPath(const std::wstring& root) {
  return root + L"\\Zelkor\\A2iA343\\FieldReader\\Interface\\A2iAFieldReader.dll";
}

// Output of one recognition. It owns the character references handed out and releases them even
// when an assertion leaves the test early; an entry is null for a field without characters. It
// must not be copied, as both copies would release the same references.
struct Outcome {
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  std::vector<XDocChars*> characters;
  std::wstring error;
  bool ok = false;
  ~Outcome() {
    for (XDocChars* c : characters)
      if (c != nullptr) c->Release();
  }
};

// Takes the base class so that both engines can use it. The table path is widened one char at a
// time, which is right for ASCII paths only.
void Recognize(A2iABaseEngine& engine, const std::vector<Image*>& images, const std::string& table, Outcome& run) {
  run.ok = engine.Recognize(images, std::wstring(table.begin(), table.end()), run.texts, run.confidences,
                            run.characters, run.error);
}

// The space after the name keeps a longer name with the same beginning from being counted.
size_t Count(const std::vector<std::string>& calls, const std::string& name) {
  return std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(name + " ", 0) == 0; });
}

// Every open of an engine object has its close (the stand-in records what
// is open when the library is unloaded).
void ExpectAllClosed(A2iABaseEngine& engine, const EngineFiles& files) {
  // The count of open objects is recorded at unload, so Deactivate must come first. The last line
  // is the one to test, since earlier unloads may have left lines of their own.
  std::wstring error;
  engine.Deactivate(error);
  EXPECT_EQ(files.Lines("unload").back(), "unload 0");
}

TEST(A2iAActivation, StatesOfOneEngine) {
  EngineFiles files;
  A2iAFieldReaderEngine engine;
  std::wstring error;
  // Deactivate first does nothing.
  EXPECT_TRUE(engine.Deactivate(error));
  EXPECT_TRUE(files.RecordLines().empty());
  // Activate, and again: one load, one Init.
  EXPECT_TRUE(engine.Activate(error)) << error;
  EXPECT_TRUE(engine.Activate(error));
  // These flags are static members of the wrapper template, one set per engine type, which is why
  // the check reader's can still be false at the end of this test.
  EXPECT_TRUE(FieldStatics::m_bActive && FieldStatics::m_bInitialized);
  EXPECT_EQ(files.Lines("init").size(), 1u);
  // Skips the five characters of "init " to leave the folder.
  const std::string folder = files.Lines("init")[0].substr(5);
  EXPECT_NE(folder.find("\\Zelkor\\A2iA343\\FieldReader\\Parms\\PwdWW\\Parms"), std::string::npos) << folder;
  // Unloading takes the engine's state with it: a reload initialises again.
  EXPECT_TRUE(engine.Deactivate(error));
  EXPECT_FALSE(FieldStatics::m_bActive || FieldStatics::m_bInitialized);
  EXPECT_TRUE(engine.Activate(error)) << error;
  // The record goes on across the unload, so the first Init is still counted: one plus one.
  EXPECT_EQ(files.Lines("init").size(), 2u);
  EXPECT_TRUE(error.empty());
  // The other engine is untouched.
  EXPECT_FALSE(CheckStatics::m_bActive);
}

// A refused Init must leave neither flag set, or the next Activate would take the engine for ready
// and not try again.
TEST(A2iAActivation, InitFailureThenRetry) {
  EngineFiles files;
  files.WriteScript("fail Init The licence is missing.\n");
  A2iACheckReaderEngine engine;
  std::wstring error;
  EXPECT_FALSE(engine.Activate(error));
  EXPECT_EQ(error, L"The licence is missing.");
  EXPECT_FALSE(CheckStatics::m_bActive || CheckStatics::m_bInitialized);
  // An empty script takes the failure away; the same engine object must now succeed.
  files.WriteScript("");
  error.clear();
  EXPECT_TRUE(engine.Activate(error)) << error;
  // The refused Init is recorded too, so the retry is the second line, index 1.
  EXPECT_EQ(files.Lines("init").size(), 2u);
  EXPECT_NE(files.Lines("init")[1].find("\\CheckReader\\Parms\\Pwd\\Parms"), std::string::npos);
}

// Three roots fail for different reasons: a library lacking an entry point, a folder that does not
// exist and a path that is too long. All must give the same message with the full path.
TEST(A2iAActivation, LoadFailuresGiveMessage306) {
  const std::wstring missingEntryRoot =
      tarn::platform::GetEnv(L"TARN_BUILD_DIR").value_or(L"") + L"/CommonFilesMissingEntry";
  // Built before the loop overwrites the variable that CommonFiles reads. The 260 added characters
  // alone use up the classic Windows path limit.
  const std::wstring tooLong = CommonFiles() + L"/" + std::wstring(260, L'x');
  for (const std::wstring& root : {missingEntryRoot, std::wstring(L"/nonexistent/folder"), tooLong}) {
    EngineFiles files;
    tarn::platform::SetEnv(L"CommonProgramFiles", root);
    A2iAFieldReaderEngine engine;
    std::wstring error;
    EXPECT_FALSE(engine.Activate(error));
    EXPECT_EQ(error, L"Could not load A2iA DLL \"" + FieldReaderPath(root) + L"\"");
    EXPECT_FALSE(FieldStatics::m_bActive);
    // A library without every entry point is not initialised.
    EXPECT_TRUE(files.Lines("init").empty());
  }
}

TEST(A2iARecognize, FieldsThroughTheFieldReader) {
  EngineFiles files;
  // In the results below, 870 becomes confidence 0.87 and 1234 cents become "12.34"; 640 becomes
  // 0.64 and the underscore of Jo_Ann a space. The last character is scripted as N where the text
  // has n, and the match must still succeed.
  files.WriteScript(
      "field Amount 1 870 1234\n"
      "field Name 2 640 Jo_Ann\n"
      "char J 600 10 20 5 30 3 0\nchar o 700 21 30 5 30 3 0\nchar A 500 40 50 5 30 3 0\n"
      "char n 600 51 60 5 30 3 0\nchar N 700 61 70 5 30 3 0\n");
  // "Unknown" has no line in the script, so it must come back as an empty text with confidence 0
  // and no characters. Results keep the order and number of the table's fields.
  const std::string table = files.WriteTable({"Amount", "Unknown", "Name"});
  Image* page = Page(64, 8, 70);
  A2iAFieldReaderEngine engine;
  Outcome run;
  Recognize(engine, {page}, table, run);
  ASSERT_TRUE(run.ok) << std::string(run.error.begin(), run.error.end());
  EXPECT_EQ(run.texts, (std::vector<std::wstring>{L"12.34", L"", L"Jo Ann"}));
  EXPECT_EQ(run.confidences, (std::vector<double>{0.87, 0.0, 0.64}));
  EXPECT_EQ(run.characters[0], nullptr);
  EXPECT_EQ(run.characters[1], nullptr);
  ASSERT_NE(run.characters[2], nullptr);
  EXPECT_EQ(run.characters[2]->GetText(), L"Jo Ann");
  // Item 2 is the space, for which the script has no character. Its left edge is one past the 30
  // where the o ends, so 31.
  EXPECT_EQ(run.characters[2]->GetItem(2)->GetLeft(), 31);

  // The job the engine got: the table, its fields, the page and the record.
  EXPECT_EQ(files.Lines("table")[0], "table " + table);
  EXPECT_EQ(files.Lines("field"), (std::vector<std::string>{"field 1 Amount", "field 2 Unknown", "field 3 Name"}));
  EXPECT_EQ(files.Lines("line")[0], "line [MaskTable]");
  // Width, height and number of ink pixels, the same three values given to Page, so no pixel was
  // lost or added on the way.
  EXPECT_EQ(files.Lines("image"), std::vector<std::string>{"image 0 64 8 70"});
  // 300 is the resolution of a Page made without a fourth argument; the last number counts the
  // further pages, none here.
  EXPECT_EQ(files.Lines("input"), std::vector<std::string>{"input 300 1 1 0 2 0 "});
  EXPECT_EQ(files.Lines("timeout"), std::vector<std::string>{"timeout 600000"});
  EXPECT_TRUE(files.Lines("extra").empty());
  const std::vector<std::string> calls = files.Calls();
  const std::vector<std::string> order = {"A2iARC_OpenChannel 0", "A2iARC_OpenDocumentTable 0",
                                          "A2iARC_GetDefaultDocument 0", "A2iARC_GetInputDocumentAdd 0",
                                          "A2iARC_DefineImageByteMemory 0", "A2iARC_OpenRequest 0",
                                          "A2iARC_GetResult 0", "A2iARC_CloseRequest 0",
                                          "A2iARC_CloseDocument 0", "A2iARC_CloseDocumentTable 0",
                                          "A2iARC_CloseChannel 0"};
  // The search wants the eleven calls as one unbroken run. Other calls may come before or after
  // it, but one in between fails the test.
  EXPECT_TRUE(std::search(calls.begin(), calls.end(), order.begin(), order.end()) != calls.end());
  ExpectAllClosed(engine, files);
  page->Release();
}

TEST(A2iARecognize, ThreeImagesWithTheSecondMissing) {
  EngineFiles files;
  const std::string table = files.WriteTable({"A"});
  Image* first = Page(40, 10, 12, 200);
  Image* third = Page(30, 20, 7, 150);
  A2iAFieldReaderEngine engine;
  Outcome run;
  Recognize(engine, {first, nullptr, third}, table, run);
  ASSERT_TRUE(run.ok);
  // The request takes its resolution, 200, from the first page. The final 2 counts both further
  // pages, the missing one included.
  EXPECT_EQ(files.Lines("input"), std::vector<std::string>{"input 200 1 1 0 2 2 "});
  // The missing page keeps its place as entry 0 with zero sizes, so the third page stays at entry
  // 1. That entry has its own resolution 150, height 20, width 30, 20 x 30 = 600 bytes and 7 ink
  // pixels.
  EXPECT_EQ(files.Lines("extra"), (std::vector<std::string>{"extra 0 0 2 1 0 2 0 2 0 0 0 0",
                                                             "extra 1 0 2 1 0 2 150 2 20 30 600 7"}));
  ExpectAllClosed(engine, files);
  first->Release();
  third->Release();
}

TEST(A2iARecognize, CheckReaderCountryAndChequeResults) {
  namespace P = A2iAPredefinedField;
  EngineFiles files;
  files.WriteScript(
      "country 9\n"
      "field Amount 1 870 1234\n"
      "check amount 1234 870 1 2 0.5 0.75 4 0\n"
      "check currency 9 2 3 0.5 0.75 4 0\n"
      "check date 31 12 2013 400 0 1 0 1 4 1\n"
      "check payee 300 0 1 0 1 4 0 J. Doe\n"
      "check signature 1 990 0 1 0 1 4 0\n");
  const std::string table = files.WriteTable({"Amount"});
  Image* page = Page(100, 10, 0, 100);
  A2iACheckReaderEngine engine;
  Outcome run;
  Recognize(engine, {page}, table, run);
  ASSERT_TRUE(run.ok) << std::string(run.error.begin(), run.error.end());
  EXPECT_EQ(run.texts, std::vector<std::wstring>{L"12.34"});
  EXPECT_EQ(files.Lines("country"), std::vector<std::string>{"country 1 9 1 0 0 1 0 1 1"});
  // A tenth of the 600000 that the field reader is given.
  EXPECT_EQ(files.Lines("timeout"), std::vector<std::string>{"timeout 60000"});
  A2iACheckReaderEngine other;  // shares the wrapper
  // Reads through the second object, so each check also shows that the predefined results belong
  // to the shared wrapper and not to the object that ran the request. The pointer is only borrowed
  // and is not released.
  const auto text = [&](int32_t id) {
    FieldResult* r = other.GetPredefFieldResult(id);
    return r == nullptr ? std::wstring(L"<none>") : r->GetText();
  };
  EXPECT_EQ(text(P::kCheckAmount), L"12.34");
  EXPECT_EQ(text(P::kCheckCurrency), L"BRL");
  // The script gives 31, 12, 2013 and the text puts the second number first.
  EXPECT_EQ(text(P::kCheckDate), L"12-31-2013");
  // The last number of a scripted result is its page index: 1 for the date, 0 for the others.
  EXPECT_EQ(other.GetPredefFieldResult(P::kCheckDate)->GetPageIndex(), 1);
  EXPECT_EQ(text(P::kCheckPayeeName), L"J. Doe");
  EXPECT_EQ(text(P::kCheckSignature), L"1");
  // A value the engine did not report has no entry at all, rather than an empty text.
  EXPECT_EQ(text(P::kCheckNumber), L"<none>");
  // The amount's box starts at 1 in unit code 4, whose factor is the resolution: 1 x 100 gives
  // pixel 100.
  EXPECT_EQ(other.GetPredefFieldResult(P::kCheckAmount)->GetWord()->GetItem(0)->GetLeft(), 100);

  // A deposit ticket replaces them; the field results are not appended.
  files.WriteScript("output 4\ndeposit amount 5 100 0 1 0 1 4 0\ndeposit currency 3 0 1 0 1 4 0\n");
  Outcome ticket;
  Recognize(engine, {page}, table, ticket);
  ASSERT_TRUE(ticket.ok);
  EXPECT_TRUE(ticket.texts.empty());
  // The map is cleared before the ticket's results go in, so the amount of the earlier cheque must
  // be gone.
  EXPECT_EQ(text(P::kCheckAmount), L"<none>");
  EXPECT_EQ(text(P::kDepositAmount), L"0.05");
  EXPECT_EQ(text(P::kDepositCurrency), L"EUR");
  A2iAFieldReaderEngine fieldReader;
  // The field reader has a wrapper of its own and must not show what the check reader found.
  EXPECT_EQ(fieldReader.GetPredefFieldResult(P::kDepositAmount), nullptr);
  ExpectAllClosed(engine, files);
  page->Release();
}

TEST(A2iARecognize, EveryFailingStepGivesItsTextAndClosesWhatWasOpen) {
  struct Case {
    const char* step;
    const wchar_t* error;
  };
  // Only GetResult puts the engine's text into a longer sentence; the other steps listed here pass
  // it on unchanged.
  const Case cases[] = {
      {"OpenChannel", L"no channel"},
      {"OpenDocumentTable", L"no channel"},
      {"GetDefaultDocument", L"no channel"},
      {"GetInputDocumentAdd", L"no channel"},
      {"DefineImageByteMemory", L"no channel"},
      {"OpenRequest", L"no channel"},
      {"GetResult", L"Document could not be processed with A2IA OCR Engine. A2iA reported: no channel"},
      {"CloseRequest", L"no channel"},
      {"CloseChannel", L"no channel"},
  };
  for (const Case& c : cases) {
    EngineFiles files;
    const std::string table = files.WriteTable({"A"});
    Image* page = Page(8, 8, 3);
    A2iAFieldReaderEngine engine;
    std::wstring error;
    // Activated before the failure is scripted, so loading and Init are already done and only the
    // step under test fails.
    ASSERT_TRUE(engine.Activate(error));
    files.WriteScript(std::string("fail ") + c.step + " no channel\n");
    Outcome run;
    Recognize(engine, {page}, table, run);
    EXPECT_FALSE(run.ok) << c.step;
    EXPECT_EQ(run.error, c.error) << c.step;
    // Emptied before the unload, so that the scripted failure cannot disturb the clean-up.
    files.WriteScript("");
    engine.Deactivate(error);
    const std::vector<std::string> unload = files.Lines("unload");
    ASSERT_FALSE(unload.empty());
    // A close that the engine refused leaves that one object open.
    const bool closeRefused = std::string(c.step).rfind("Close", 0) == 0;
    EXPECT_EQ(unload.back(), closeRefused ? "unload 1" : "unload 0") << c.step;
    page->Release();
  }
}

TEST(A2iARecognize, BadInputIsRefusedWithoutARequest) {
  EngineFiles files;
  const std::string table = files.WriteTable({"A"});
  A2iAFieldReaderEngine engine;
  Image* page = Page(8, 8, 3);
  // A null page is accepted further back in the list but not in first place, even when a good page
  // follows it.
  for (const std::vector<Image*>& images : {std::vector<Image*>{}, std::vector<Image*>{nullptr, page}}) {
    Outcome run;
    Recognize(engine, images, table, run);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.error, L"The first page must not be empty!");
  }
  // No request was opened, so the pages are checked before the engine is asked for anything.
  EXPECT_EQ(Count(files.Calls(), "A2iARC_OpenRequest"), 0u);
  // An unreadable table and a corrupt one: the engine's text.
  std::ofstream(files.File("corrupt.tbl")) << "[MaskTable]\nkeyType=String\n";
  for (const std::string& path : {files.File("missing.tbl"), files.File("corrupt.tbl")}) {
    Outcome run;
    Recognize(engine, {page}, path, run);
    EXPECT_FALSE(run.ok);
    EXPECT_FALSE(run.error.empty());
  }
  // An output type the wrapper does not handle throws 3006; nothing stays open.
  files.WriteScript("output 3\n");
  Outcome run;
  try {
    Recognize(engine, {page}, table, run);
    // Reached only when Recognize returns normally; without it the test would pass although
    // nothing was thrown.
    ADD_FAILURE() << "no exception";
  } catch (const ZoneRecognizerExceptionA2iA& e) {
    EXPECT_EQ(e.GetErrorId(), 3006);
  }
  // An unreadable script refuses the request with the line.
  files.WriteScript("field A 2\n");
  // The scripted line stops after "field A 2", without the confidence and value that a field line
  // needs.
  Outcome unusable;
  Recognize(engine, {page}, table, unusable);
  EXPECT_EQ(unusable.error, L"The script cannot be read at line 1.");
  // Nothing above deactivates the engine, so this one count covers all the requests before it,
  // including the one ended by an exception.
  ExpectAllClosed(engine, files);
  page->Release();
}

TEST(A2iAZoneRecognizer, FailureUnloadsTheFieldReaderAndThrows3002) {
  EngineFiles files;
  const std::string table = files.WriteTable({"A"});
  Image* page = Page(8, 8, 3);
  ZoneRecognizerA2iA* recognizer = ZoneRecognizerA2iA::Create();
  Outcome run;
  files.WriteScript("fail GetResult timed out\n");
  try {
    recognizer->Recognize({page}, std::wstring(table.begin(), table.end()), run.texts, run.confidences,
                          run.characters);
    ADD_FAILURE() << "no exception";
  } catch (const ZoneRecognizerExceptionA2iA& e) {
    EXPECT_EQ(e.GetErrorId(), 3002);
    EXPECT_EQ(e.GetErrorDescription(),
              L"Recognize failed: Document could not be processed with A2IA OCR Engine. A2iA reported: timed out");
  }
  // Recognize deactivated the field reader before it threw, so the flag is already down while the
  // recognizer still exists.
  EXPECT_FALSE(FieldStatics::m_bActive);
  EXPECT_EQ(files.Lines("unload").back(), "unload 0");
  files.WriteScript("field A 5 500 ok\n");
  // The recognizer stays usable after a failure: this call has to load and initialise the engine
  // again, which gives the second Init checked below.
  EXPECT_EQ(recognizer->Recognize({page}, std::wstring(table.begin(), table.end()), run.texts, run.confidences,
                                  run.characters),
            S_OK);
  // The same Outcome is used for both calls, so a single text shows that the failed one left
  // nothing behind.
  EXPECT_EQ(run.texts, std::vector<std::wstring>{L"ok"});
  EXPECT_EQ(files.Lines("init").size(), 2u);
  delete recognizer;
  // The destructor unloads the engine, so no Deactivate is needed here.
  EXPECT_EQ(files.Lines("unload").back(), "unload 0");
  page->Release();
}

}  // namespace
}  // namespace Tarn

namespace Tarn {
namespace {

// The black pixels of a bitonal TIFF page, read by libtiff itself.
uint64_t BlackPixelsByLibtiff(const std::string& path, uint32_t& width, uint32_t& height) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  // Width and height keep the caller's values here, and the 0 makes the caller's minimum ink check
  // fail.
  if (tiff == nullptr) return 0;
  // Stays in force when the file lacks the tag, since TIFFGetField then leaves the variable alone.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)));
  uint64_t black = 0;
  for (uint32_t y = 0; y < height; ++y) {
    // A row that cannot be read ends the count, and the ink found so far is returned.
    if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) break;
    for (uint32_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 and is shifted
      // down by 7 - 2 = 5.
      const bool set = (row[x / 8] >> (7 - x % 8)) & 1;
      // With MINISWHITE a set bit is black; otherwise a clear bit is.
      black += photometric == PHOTOMETRIC_MINISWHITE ? set : !set;
    }
  }
  TIFFClose(tiff);
  return black;
}

TEST(A2iARealWorld, TheCupsTestPageReachesTheEngineWithItsInk) {
  const std::string path =
      tarn::platform::ToUtf8(tarn::platform::GetEnv(L"TARN_SOURCE_DIR").value_or(L"")) +
      "/recognizers/a2ia/tests/data/cups_testpage_300.tif";
  uint32_t width = 0, height = 0;
  const uint64_t black = BlackPixelsByLibtiff(path, width, height);
  // Guards the test itself: with an unreadable or nearly blank page the comparison below would
  // prove little.
  ASSERT_GT(black, 10000u);
  EngineFiles files;
  const std::string table = files.WriteTable({"A"});
  Image* page = Image::Create();
  page->Load(tarn::platform::FromUtf8(path));
  A2iAFieldReaderEngine engine;
  Outcome run;
  Recognize(engine, {page}, table, run);
  ASSERT_TRUE(run.ok);
  // The expected numbers come from libtiff and not from Image, so a swapped polarity or lost rows
  // in loading or conversion would show up here.
  EXPECT_EQ(files.Lines("image"), std::vector<std::string>{"image 0 " + std::to_string(width) + " " +
                                                            std::to_string(height) + " " + std::to_string(black)});
  // Ten characters cover the word and the resolution, which must come from the file.
  EXPECT_EQ(files.Lines("input")[0].substr(0, 10), "input 300 ");
  ExpectAllClosed(engine, files);
  page->Release();
}

}  // namespace
}  // namespace Tarn

namespace Tarn {
namespace {

// One engine mutex: recognitions from several threads run one after the
// other, each request's calls together in the engine's record.
TEST(A2iAConcurrency, RecognitionsOfOneEngineDoNotOverlap) {
  EngineFiles files;
  files.WriteScript("field A 5 500 ok\n");
  const std::string table = files.WriteTable({"A"});
  Image* page = Page(16, 4, 5);
  std::vector<std::thread> threads;
  std::atomic<int> succeeded{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own engine object, but all of them share one wrapper and its mutex.
      A2iAFieldReaderEngine engine;
      for (int i = 0; i < 5; ++i) {
        Outcome run;
        Recognize(engine, {page}, table, run);
        // Counted in an atomic and compared after the joins: 4 threads x 5 rounds give 20.
        if (run.ok && run.texts == std::vector<std::wstring>{L"ok"}) ++succeeded;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(succeeded.load(), 20);
  // Each OpenChannel is followed by its request's calls up to CloseChannel.
  std::vector<std::string> calls;
  // Init belongs to loading and not to a request, so it is left out; the rest is cut at the first
  // space to the bare name.
  for (const std::string& c : files.Calls())
    if (c.rfind("A2iARC_Init", 0) != 0) calls.push_back(c.substr(0, c.find(' ')));
  // A successful request with one page makes eleven calls. The exact total must hold first,
  // because the loop below reads index i + 10.
  ASSERT_EQ(calls.size(), 20u * 11u);
  // Steps from request to request. If two of them overlapped, an OpenChannel or CloseChannel would
  // no longer stand at the edge of its block of eleven.
  for (size_t i = 0; i < calls.size(); i += 11) {
    EXPECT_EQ(calls[i], "A2iARC_OpenChannel") << i;
    EXPECT_EQ(calls[i + 10], "A2iARC_CloseChannel") << i;
  }
  A2iAFieldReaderEngine engine;
  ExpectAllClosed(engine, files);
  page->Release();
}

}  // namespace
}  // namespace Tarn
