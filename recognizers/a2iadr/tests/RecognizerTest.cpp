// The cursive road through the real load path: the profile from XML, its
// recognizer, the engine binding and the stand-in engine loaded from the
// CommonProgramFiles tree, and the words on the document's pages.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "A2iADRTestSupport.h"
#include "tarn/A2iADREngine.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/a2iadr_standin/StandIn.h"

#include <tiffio.h>

namespace {

using namespace a2iadr_test;
using Tarn::PageRecogProfileA2iADR;

// The 29 lines of the built-in document table.
const char* const kTableLines[] = {
    "[MaskTable]", "keyType = String", "", "[MaskTable.defaultDefinition]", "imageName = ", "",
    "[MaskTable.defaultDefinition.doc]", "documentType = LetterPage", "",
    "[MaskTable.defaultDefinition.doc.documentTypeInfo.CaseLetterPage]",
    "staticDefinition = private_pers_LetterPage", "", "[MaskTable.persistentData[1]]",
    "Id = private_pers_LetterPage", "type = LetterPage", "privatePersistent = Yes", "readyForRecognition = Yes", "",
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textContext]", "useVocabularyHWR = Yes", "",
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textContext.languageContext]", "country = US", "",
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.textStyle]", "writeType = Handwritten", "",
    "[MaskTable.persistentData[1].typeInfo.CaseLetterPage.text.transcriptionRequest]", "word = Yes"};

// Each "page" line opens the answer for the next image sent, and each "word" line gives score,
// left, right, top, bottom and text. With a threshold of 0.3 the limit is 300, so "faint" with 120
// is dropped and the other three words pass.
constexpr char kTwoPages[] =
    "page\n"
    "word 950 10 40 12 30 Dear\n"
    "word 120 50 60 12 30 faint\n"
    "word 800 62 90 12 30 Anna\n"
    "page\n"
    "word 700 5.5 20.9 3 9 Yours\n";

class CursiveRoad : public ::testing::Test {
 protected:
  // Makes a recognizer for this one call and releases it on return. The engine closes with its
  // last recognizer, so two calls in a row each start it anew; tests that need the engine to stay
  // up hold a recognizer themselves.
  int Recognize(Tarn::XDocument* doc, int page) {
    Held<Tarn::PageRecognizer> recognizer(profile->CreateRecognizer());
    return recognizer->Recognize(doc, profile.get(), page);
  }
  // The exception a recognition ends with, as id and description.
  std::pair<int, std::wstring> Failure(Tarn::XDocument* doc) {
    // Catching the base class lets one helper report both the recognizer's own exceptions and
    // others, such as id 3 for a missing file. A recognition that does not fail gives 0 and an
    // empty text.
    try {
      Recognize(doc, -1);
    } catch (const Tarn::BaseException& e) {
      return {e.GetErrorId(), e.GetErrorDescription()};
    }
    return {0, L""};
  }
  // Members are built in the order declared and destroyed in reverse, so the run exists before the
  // profile and outlives it.
  EngineRun run;
  Held<PageRecogProfileA2iADR> profile{ProfileFromXml(L"Language=\"2\" Vocabulary=\"\" Threshold=\"0.3\"")};
};

TEST_F(CursiveRoad, TwoPagesIntoWordsWithOneUpload) {
  ASSERT_NE(profile.get(), nullptr);
  EXPECT_EQ(profile->GetLanguage(), Tarn::A2iADR_France);
  run.Script(kTwoPages);
  TestDocument document(2);
  ASSERT_EQ(Recognize(document.doc, -1), 0);

  ASSERT_EQ(document.doc->GetRepresentationCount(), 1u);
  EXPECT_EQ(document.doc->GetRepresentation(0)->GetName(), L"A2iADR");
  EXPECT_EQ(PageWords(document.doc, 0), (std::vector<std::wstring>{L"Dear", L"Anna"}));
  EXPECT_EQ(PageWords(document.doc, 1), std::vector<std::wstring>{L"Yours"});
  const Tarn::XDocWord* yours = document.doc->GetPage(1)->GetWord(0);
  // The edges 5.5 and 20.9 are cut to 5 and 20, and both ends count, so the width is 16.
  EXPECT_EQ(yours->GetLeft(), 5);
  EXPECT_EQ(yours->GetWidth(), 16);
  EXPECT_TRUE(document.doc->GetPage(0)->GetOCRPerformed());

  // The record holds the language number and the vocabulary path, here empty. Both pages share the
  // same language and vocabulary, so one upload serves them.
  EXPECT_EQ(run.Lines("upload"), std::vector<std::string>{"2|"});
  // Each line gives width, height, number of black pixels and resolution. The test pages differ in
  // their ink, 50 and 55 pixels, which shows the order in which they were sent.
  EXPECT_EQ(run.Lines("image"), (std::vector<std::string>{"400 300 50 300", "400 300 55 300"}));
  EXPECT_EQ(run.Lines("timeout"), (std::vector<std::string>{"30000", "30000"}));
  std::string table;
  // Every line ends in CR LF, the last one too. The 29 line ends take 58 of the 783 bytes, and a
  // changed line has to keep to this form.
  for (const char* line : kTableLines) table += std::string(line) + "\r\n";
  ASSERT_EQ(table.size(), 783u);
  EXPECT_EQ(run.Lines("table"), std::vector<std::string>{"783 " + tarn::a2iadr_standin::EscapeRecordText(table)});
  const auto init = run.Lines("init");
  ASSERT_EQ(init.size(), 1u);
  // Only the end of the parameter folder is compared, because the part before it depends on where
  // the run's tree lies.
  EXPECT_NE(init[0].find("\\Zelkor\\A2iADR30\\Parms"), std::string::npos);
}

TEST_F(CursiveRoad, NewUploadWhenTheVocabularyChanges) {
  const fs::path voc = run.temp.File("names.voc");
  std::ofstream(voc) << "anna\n";
  profile->SetVocabulary(Wide(voc));
  run.Script("page\npage\npage\n");
  // One recognizer is held for both documents, so the engine stays up and the second upload can
  // only come from the changed vocabulary.
  Held<Tarn::PageRecognizer> recognizer(profile->CreateRecognizer());
  TestDocument first(2);
  ASSERT_EQ(recognizer->Recognize(first.doc, profile.get(), -1), 0);
  EXPECT_EQ(run.Lines("upload").size(), 1u);
  // Only the modification time changes.
  fs::last_write_time(voc, fs::last_write_time(voc) + std::chrono::seconds(5));
  TestDocument second(1);
  ASSERT_EQ(recognizer->Recognize(second.doc, profile.get(), -1), 0);
  const auto uploads = run.Lines("upload");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1], "2|" + voc.string());
}

// Page numbers start at 0 and -1 means all pages. A number past the last page is no error: nothing
// is sent, the call returns 0, and the document still gets its representation.
TEST_F(CursiveRoad, PageSelection) {
  struct Case {
    int page;
    std::vector<size_t> recognised;
  };
  for (const Case& c : {Case{-1, {0, 1, 2}}, Case{2, {2}}, Case{5, {}}}) {
    SCOPED_TRACE(c.page);
    // Each case has a run of its own, so its image lines do not mix with those of the case before.
    EngineRun own;
    own.Script("page\nword 900 1 2 1 2 one\npage\nword 900 1 2 1 2 two\npage\nword 900 1 2 1 2 three\n");
    TestDocument document(3);
    ASSERT_EQ(Recognize(document.doc, c.page), 0);
    // The ink of each image tells which page went to the engine.
    std::vector<size_t> sent;
    // Skips the eight characters "400 300 " and reads the ink, where page n has 50 + 5n black
    // pixels: 60 / 5 - 10 = 2. The words could not tell the pages apart, since the script answers
    // in the order of sending.
    for (const auto& line : own.Lines("image")) sent.push_back(std::stoul(line.substr(8)) / 5 - 10);
    EXPECT_EQ(sent, c.recognised);
    ASSERT_EQ(document.doc->GetRepresentationCount(), 1u);
  }
}

TEST_F(CursiveRoad, ExistingRepresentationAndPageWithoutImage) {
  run.Script("page\nword 900 1 2 1 2 fresh\n");
  TestDocument document(1);
  Tarn::XDocRepresentation* mine = Tarn::XDocRepresentation::Create();
  mine->SetName(L"Host");
  document.doc->AddRepresentation(mine);
  // The document keeps its own reference, so the one from Create is given back here.
  mine->Release();
  Tarn::XDocWord* old = Tarn::XDocWord::Create();
  old->SetText(L"old");
  std::vector<Tarn::XDocWord*> words{old};
  Tarn::RecogTools::StoreTempWordsToPage(words, document.doc->GetPage(0), false);
  // A second page without an image.
  document.doc->GetCDocument()->AddPage();
  // The page is added to the representation as well, so that GetPage(1) below has a page to
  // return.
  document.doc->GetRepresentation(0)->AddPage();
  ASSERT_EQ(Recognize(document.doc, -1), 0);
  // The host's representation is used again instead of adding a second one, and the old word on
  // its page is replaced, not joined by the new one.
  EXPECT_EQ(document.doc->GetRepresentationCount(), 1u);
  EXPECT_EQ(PageWords(document.doc, 0), std::vector<std::wstring>{L"fresh"});
  // A page without an image is passed over: the call still returns 0, nothing is sent for it, and
  // it is not marked as read.
  EXPECT_FALSE(document.doc->GetPage(1)->GetOCRPerformed());
  EXPECT_EQ(run.Lines("image").size(), 1u);
}

TEST_F(CursiveRoad, EngineFailureGives3002WithTheEnginesTextAndClosesTheRequest) {
  // A "fail" line names the engine call that is to fail and the text it gives, which has to reach
  // the exception's description unchanged.
  run.Script(std::string(kTwoPages) + "fail GetResult the engine is busy\n");
  TestDocument document(2);
  const auto [id, text] = Failure(document.doc);
  EXPECT_EQ(id, 3002);
  EXPECT_EQ(text, L"Recognize failed: the engine is busy");
  // The request opened for the failing page is closed although its result was never fetched.
  EXPECT_EQ(run.Calls("CloseRequest"), 1u);
  EXPECT_EQ(run.Lines("image").size(), 1u);  // the second page is not sent
  EXPECT_TRUE(PageWords(document.doc, 0).empty());
}

TEST_F(CursiveRoad, FailedStartClosesWhatItOpenedAndStartsAgainLater) {
  // This call comes after the document table and the channel have been opened, so a failure here
  // has to close both again.
  run.Script("fail GetDefaultDocument no default document\n");
  TestDocument document(1);
  EXPECT_EQ(Failure(document.doc), std::make_pair(3002, std::wstring(L"Recognize failed: no default document")));
  EXPECT_EQ(run.Calls("CloseDocumentTable"), 1u);
  EXPECT_EQ(run.Calls("CloseChannel"), 1u);
  EXPECT_FALSE(Tarn::A2iADREngine::IsEngineStarted());
  run.Script("page\nword 900 1 2 1 2 later\n");
  ASSERT_EQ(Recognize(document.doc, -1), 0);
  // The counts run on across both scripts: one Init for the failed start and one for the start
  // that worked.
  EXPECT_EQ(run.Calls("Init"), 2u);
  EXPECT_EQ(PageWords(document.doc, 0), std::vector<std::wstring>{L"later"});
}

TEST_F(CursiveRoad, EngineNotFoundAndOverlongCommonFolder) {
  // The environment belongs to the whole process, so the old value is put back at the end. The
  // checks in between use EXPECT, which does not return early and skip that step.
  const std::wstring saved = tarn::platform::GetEnv(L"CommonProgramFiles").value_or(L"");
  TestDocument document(1);
  tarn::platform::SetEnv(L"CommonProgramFiles", Wide(run.temp.path()));
  const std::wstring library = Wide(run.temp.path()) + L"\\Zelkor\\A2iADR30\\Interface\\A2iADocumentReader.dll";
  EXPECT_EQ(Failure(document.doc),
            std::make_pair(3002, L"Recognize failed: Could not load A2iADocumentReader DLL \"" + library + L"\""));
  // Far longer than the classic Windows path limit of 260 characters; this has to end in the
  // ordinary load error. Only the start of the text is compared, so the test does not fix how much
  // of the path is shown.
  const std::wstring longFolder = L"C:\\" + std::wstring(600, L'x');
  tarn::platform::SetEnv(L"CommonProgramFiles", longFolder);
  const auto [id, text] = Failure(document.doc);
  EXPECT_EQ(id, 3002);
  EXPECT_EQ(text.rfind(L"Recognize failed: Could not load A2iADocumentReader DLL \"C:\\xxx", 0), 0u);
  tarn::platform::SetEnv(L"CommonProgramFiles", saved);
}

TEST_F(CursiveRoad, MissingProjectCopyGivesException3WithItsPath) {
  Tarn::RecogCache::SetProjectFilePath(Wide(run.temp.File("Project.fpr")));
  // The source does not exist, so no copy reaches the project folder. With a project set,
  // recognition looks for the vocabulary there, and the error names that path instead of the one
  // given here.
  profile->SetVocabulary(L"C:\\elsewhere\\names.voc");
  run.Script("page\n");
  TestDocument document(1);
  const auto [id, text] = Failure(document.doc);
  // Reset before the checks, so the shared path is cleared whatever they find.
  Tarn::RecogCache::SetProjectFilePath(L"");
  EXPECT_EQ(id, 3);
  EXPECT_NE(text.find(Wide(run.temp.path()) + L"\\Data\\A2iADR\\Vocabularies\\names.voc"), std::wstring::npos);
}

TEST_F(CursiveRoad, RecognizersShareOneEngine) {
  run.Script("page\nword 900 1 2 1 2 a\npage\nword 900 1 2 1 2 b\npage\nword 900 1 2 1 2 c\n");
  // Plain pointers are used here because the moment of each Release is what the test is about.
  auto* first = profile->CreateRecognizer();
  auto* second = profile->CreateRecognizer();
  TestDocument one(1), two(1), three(1);
  ASSERT_EQ(first->Recognize(one.doc, profile.get(), -1), 0);
  ASSERT_EQ(second->Recognize(two.doc, profile.get(), -1), 0);
  // The first recognizer goes; the engine stays for the second.
  first->Release();
  ASSERT_EQ(second->Recognize(three.doc, profile.get(), -1), 0);
  // The three documents use up the script in order, so "c" shows that the engine kept its place
  // after the first recognizer was released.
  EXPECT_EQ(PageWords(three.doc, 0), std::vector<std::wstring>{L"c"});
  EXPECT_EQ(run.Calls("Init"), 1u);
  EXPECT_EQ(run.Calls("CloseChannel"), 0u);
  second->Release();
  // The last recognizer to go closes the channel; the release of the first one must not.
  EXPECT_EQ(run.Calls("CloseChannel"), 1u);
  EXPECT_FALSE(Tarn::A2iADREngine::IsEngineStarted());
}

TEST_F(CursiveRoad, RecognizersOnSeveralThreadsTakeTurns) {
  std::string script;
  // 4 threads with 4 pages each need 16 answers. All of them carry the same word, because the
  // order in which the threads reach the engine is not fixed.
  for (int i = 0; i < 16; ++i) script += "page\nword 900 1 2 1 2 w\n";
  run.Script(script);
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      // An exception that leaves a thread's function ends the whole process, so each one is caught
      // and counted instead.
      try {
        Held<Tarn::PageRecognizer> recognizer(profile->CreateRecognizer());
        TestDocument document(4);
        recognizer->Recognize(document.doc, profile.get(), -1);
        for (unsigned p = 0; p < 4; ++p)
          if (PageWords(document.doc, p) != std::vector<std::wstring>{L"w"}) ++failures;
      } catch (...) {
        ++failures;
      }
    });
  // The threads use the locals of this test by reference, so all of them have to finish before the
  // counter is read and the test returns.
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(run.Lines("image").size(), 16u);
}

TEST_F(CursiveRoad, WrongProfileOrNullDocumentGives3001) {
  Held<Tarn::PageRecognizer> recognizer(profile->CreateRecognizer());
  TestDocument document(1);
  for (int which = 0; which < 2; ++which) {
    try {
      // The first round passes a document with a null profile, the second a null document with a
      // valid profile; both end in the same id.
      recognizer->Recognize(which == 0 ? document.doc : nullptr, which == 0 ? nullptr : profile.get(), -1);
      ADD_FAILURE() << "accepted " << which;
    } catch (const Tarn::PageRecognizerExceptionA2iADR& e) {
      EXPECT_EQ(e.GetErrorId(), 3001);
    }
  }
}

}  // namespace

namespace {

using namespace a2iadr_test;

// The black pixels of a bitonal TIFF file, as libtiff reads them.
uint64_t BlackPixelsOf(const std::string& path, uint32_t& width, uint32_t& height) {
  TIFF* tiff = TIFFOpen(path.c_str(), "r");
  // A file that cannot be opened gives 0 and leaves width and height as they were; the caller's
  // check for more than 1000 black pixels stops the test then.
  if (tiff == nullptr) return 0;
  // TIFFGetField leaves the variable alone when the tag is missing, so this start value decides
  // how such a file is read.
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
  std::vector<uint8_t> line(TIFFScanlineSize(tiff));
  uint64_t black = 0;
  for (uint32_t y = 0; y < height; ++y) {
    TIFFReadScanline(tiff, line.data(), y);
    for (uint32_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 lies in byte 1 under the mask 0x80 >> 2 =
      // 0x20.
      const bool set = line[x / 8] & (0x80 >> (x % 8));
      // A set bit is black only when the file stores white as 0; otherwise the clear bits are
      // counted.
      black += photometric == PHOTOMETRIC_MINISWHITE ? set : !set;
    }
  }
  TIFFClose(tiff);
  return black;
}

// A page in the dkg handwriting font, rendered at 300 dpi by
// tests/data/make_cursive_page.py, through the whole road.
TEST(CursivePage, HandwrittenLetterThroughTheWholeRoad) {
  EngineRun run;
  // The words come from this script, not from reading the handwriting. What the sample file proves
  // is that its pixels arrive at the engine intact.
  run.Script("page\nword 910 60 420 40 150 Dear\nword 880 60 700 190 300 thank\nword 870 60 600 340 450 Grete\n");
  const std::string file = std::string(TARN_A2IADR_SAMPLES) + "/cursive_letter.tif";
  uint32_t width = 0, height = 0;
  const uint64_t black = BlackPixelsOf(file, width, height);
  ASSERT_GT(black, 1000u);

  // The limit is 500 here, and the lowest score in the script is 870, so every word passes.
  Held<Tarn::PageRecogProfileA2iADR> profile(ProfileFromXml(L"Language=\"1\" Threshold=\"0.5\""));
  Tarn::XDocument* doc = Tarn::XDocument::Create();
  Tarn::Image* image = Tarn::Image::Create();
  image->Load(tarn::platform::FromUtf8(file));
  doc->GetCDocument()->AddPage()->SetImage(image);
  // The page holds its own reference to the image from here on.
  image->Release();
  Held<Tarn::PageRecognizer> recognizer(profile->CreateRecognizer());
  ASSERT_EQ(recognizer->Recognize(doc, profile.get(), -1), 0);
  // Size and ink were counted by libtiff straight from the file, so a match shows that loading and
  // unpacking lost or inverted no pixels.
  EXPECT_EQ(run.Lines("image"), std::vector<std::string>{std::to_string(width) + " " + std::to_string(height) + " " +
                                                         std::to_string(black) + " 300"});
  EXPECT_EQ(PageWords(doc, 0), (std::vector<std::wstring>{L"Dear", L"thank", L"Grete"}));
  doc->Release();
}

}  // namespace
