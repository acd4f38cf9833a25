// The cursive profile: its tables, texts and XML, the project copy of its
// vocabulary, its factory and its exception.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "A2iADRTestSupport.h"
#include "tarn/RecogTools.h"

namespace {

using namespace a2iadr_test;
using Tarn::PageRecogProfileA2iADR;

TEST(A2iADRProfile, LanguageTableAndItsBounds) {
  Held<PageRecogProfileA2iADR> profile(PageRecogProfileA2iADR::Create(-1));
  EXPECT_EQ(profile->GetLanguageCount(), 4);
  // The order matters: the position in this list is the index passed to GetLanguageInfo.
  const std::pair<Tarn::A2iADRLanguage, const wchar_t*> expected[] = {
      {Tarn::A2iADR_US, L"English (US)"}, {Tarn::A2iADR_France, L"French"}, {Tarn::A2iADR_DE, L"German"},
      {Tarn::A2iADR_UK, L"English (UK)"}};
  for (int i = 0; i < 4; ++i) {
    Tarn::A2iADRLanguage code{};
    std::wstring name;
    profile->GetLanguageInfo(i, code, name);
    EXPECT_EQ(code, expected[i].first) << i;
    EXPECT_EQ(name, expected[i].second) << i;
  }
  // These are the nearest indexes outside the valid range of 0 to 3.
  for (int bad : {-1, 4}) {
    Tarn::A2iADRLanguage code{};
    std::wstring name;
    try {
      profile->GetLanguageInfo(bad, code, name);
      // ADD_FAILURE does not end the test, so the second index is tried even if the first was
      // wrongly accepted.
      ADD_FAILURE() << "index " << bad << " accepted";
    } catch (const Tarn::OutOfBoundsException& e) {
      EXPECT_EQ(e.GetErrorId(), 8);
    }
  }
}

// The steps depend on their order: the display name must be read before the factory makes its
// first profile, because creating one is what fills the factory's texts.
TEST(A2iADRProfile, TextsOfClassFactoryAndPredefinedProfile) {
  Held<Tarn::PageRecogProfileFactoryA2iADR> factory(Tarn::PageRecogProfileFactoryA2iADR::Create());
  // Before any profile has been made the factory has no texts.
  EXPECT_EQ(factory->GetDisplayname(), L"");
  EXPECT_EQ(factory->GetClassname(), L"RECOG_PAGE_OCR_A2IADR");
  EXPECT_EQ(factory->GetDefaultCount(), 1);
  Held<Tarn::PageRecogProfile> predefined(factory->CreatePageRecogProfile(0));
  EXPECT_EQ(predefined->GetName(), L"A2iADR_CursivePage");
  EXPECT_EQ(factory->GetDisplayname(), L"Cursive (A2iA DR 3.0)");
  EXPECT_EQ(factory->GetDescription(), L"Cursive Page Recognizer (A2iA DR 3.0)");
  EXPECT_EQ(predefined->GetType(), Tarn::RECOG_TYPE_PAGE);
  EXPECT_EQ(predefined->GetSubtype(), Tarn::RECOG_SUBTYPE_OCR);
  // Index 0 asks for the predefined profile with its name; -1 asks for a plain one, whose name
  // stays empty.
  Held<Tarn::PageRecogProfile> unnamed(factory->CreatePageRecogProfile(-1));
  EXPECT_EQ(unnamed->GetName(), L"");

  // The recognizer reports the same class name and display name as the factory, so the three have
  // to be changed together.
  Held<Tarn::PageRecognizer> recognizer(predefined->CreateRecognizer());
  EXPECT_EQ(recognizer->GetClassname(), L"RECOG_PAGE_OCR_A2IADR");
  EXPECT_EQ(recognizer->GetDisplayname(), L"Cursive (A2iA DR 3.0)");
  std::wstring engine, build;
  recognizer->GetVersion(engine, build);
  EXPECT_EQ(engine, L"3.0 R3");
  EXPECT_EQ(build, L"5,5,4502");
  EXPECT_TRUE(recognizer->IsParallelizable());
  EXPECT_EQ(recognizer->Init(), 0);
  EXPECT_EQ(recognizer->Deinit(), 0);
}

TEST(A2iADRProfile, XmlRoundTripAndDefaults) {
  Held<PageRecogProfileA2iADR> profile(PageRecogProfileA2iADR::Create(-1));
  profile->SetLanguage(Tarn::A2iADR_DE);
  profile->SetVocabulary(L"C:\\words\\german.voc");
  profile->SetThreshold(0.65);
  std::wstring xml;
  ASSERT_TRUE(profile->SaveXML(xml));
  // The copy starts as a fresh profile, so the values checked below can only have come through the
  // XML.
  Held<PageRecogProfileA2iADR> copy(PageRecogProfileA2iADR::Create(-1));
  ASSERT_TRUE(copy->LoadXML(xml));
  EXPECT_EQ(copy->GetLanguage(), Tarn::A2iADR_DE);
  EXPECT_EQ(copy->GetVocabulary(), L"C:\\words\\german.voc");
  EXPECT_DOUBLE_EQ(copy->GetThreshold(), 0.65);

  // Without Threshold the default comes back; without Language the
  // current language stays.
  Held<PageRecogProfileA2iADR> loaded(PageRecogProfileA2iADR::Create(-1));
  loaded->SetLanguage(Tarn::A2iADR_France);
  // 0.9 differs from the default of 0.3, so the check after loading can tell a reset threshold
  // from one that was simply left alone.
  loaded->SetThreshold(0.9);
  std::wstring bare = L"<RecogProfile ClassName=\"RECOG_PAGE_OCR_A2IADR\" Type=\"1\" Subtype=\"1\" Id=\"3\" Name=\"x\"/>";
  ASSERT_TRUE(loaded->LoadXML(bare));
  EXPECT_DOUBLE_EQ(loaded->GetThreshold(), 0.3);
  EXPECT_EQ(loaded->GetLanguage(), Tarn::A2iADR_France);
  EXPECT_EQ(loaded->GetId(), 3);
  std::wstring wrong = L"<Other/>";
  // A foreign root element is reported by the return value, not by an exception.
  EXPECT_FALSE(loaded->LoadXML(wrong));
}

// A backslash is put between folder and name unless the folder is empty or already ends in a
// backslash or a colon. A closing forward slash does not count as a separator, so "C:/data/" gets
// a backslash as well.
TEST(A2iADRProfile, PathCombine) {
  struct Case {
    const wchar_t* folder;
    const wchar_t* name;
    const wchar_t* combined;
  };
  for (const Case& c : {Case{L"C:\\data", L"v.voc", L"C:\\data\\v.voc"}, Case{L"C:\\data\\", L"v.voc", L"C:\\data\\v.voc"},
                        Case{L"C:", L"v.voc", L"C:v.voc"}, Case{L"C:/data/", L"v.voc", L"C:/data/\\v.voc"},
                        Case{L"", L"v.voc", L"v.voc"}}) {
    EXPECT_EQ(PageRecogProfileA2iADR::PathCombineW(c.folder, c.name), c.combined) << tarn::platform::ToUtf8(c.folder);
  }
}

// Id 3002 puts the given detail behind a fixed prefix, and an id without a text of its own is
// named by its number.
TEST(A2iADRProfile, ExceptionDescriptions) {
  EXPECT_EQ(Tarn::PageRecognizerExceptionA2iADR(3001).GetErrorDescription(),
            L"At least one of the required arguments is NULL.");
  EXPECT_EQ(Tarn::PageRecognizerExceptionA2iADR(3002, L"engine busy").GetErrorDescription(),
            L"Recognize failed: engine busy");
  EXPECT_EQ(Tarn::PageRecognizerExceptionA2iADR(42).GetErrorDescription(), L"Unknown PageRecognizerExceptionA2iADR #42");
  // The prefix has 18 characters, so the full text would have 3018; it is cut to 1023, which
  // leaves 1005 of the x characters.
  EXPECT_EQ(Tarn::PageRecognizerExceptionA2iADR(3002, std::wstring(3000, L'x')).GetErrorDescription().size(), 1023u);
}

// The project's vocabulary folder is shared by every profile of the
// project: a profile replaces only its own copy.
class VocabularyCopy : public ::testing::Test {
 protected:
  // The project path is static state shared by the whole process, so it has to be set before a
  // test calls SetVocabulary. The vocabulary folder is not created here; that is left to the
  // profile when it makes its first copy.
  void SetUp() override {
    Tarn::RecogCache::SetProjectFilePath(Wide(temp.File("Project.fpr")));
    folder = temp.path() / "Data" / "A2iADR" / "Vocabularies";
    source = temp.path() / "sources";
    fs::create_directories(source);
  }
  // Clears the shared project path, so that later tests in the same process do not copy their
  // vocabularies into this fixture's folder.
  void TearDown() override { Tarn::RecogCache::SetProjectFilePath(L""); }
  fs::path Source(const std::string& name, const std::string& content) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to a profile.
    std::ofstream(source / name) << content;
    return source / name;
  }
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    // Before the first copy the folder may not exist, and iterating over it would throw; that
    // state counts as no copies.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to make the comparison with
    // a list reliable.
    std::sort(names.begin(), names.end());
    return names;
  }
  tarn::testing::TempFolder temp;
  fs::path folder, source;
};

TEST_F(VocabularyCopy, KeepsOtherProfilesCopiesAndReplacesOnlyItsOwn) {
  Held<PageRecogProfileA2iADR> first(PageRecogProfileA2iADR::Create(-1));
  Held<PageRecogProfileA2iADR> second(PageRecogProfileA2iADR::Create(-1));
  // The copy is made during SetVocabulary itself, since the folder is checked below without any
  // save or recognition in between.
  first->SetVocabulary(Wide(Source("names.voc", "anna\nberta\n")));
  second->SetVocabulary(Wide(Source("cities.voc", "bern\n")));
  EXPECT_EQ(Copies(), (std::vector<std::string>{"cities.voc", "names.voc"}));

  // A new vocabulary of the first profile replaces its own copy only.
  first->SetVocabulary(Wide(Source("streets.voc", "main\n")));
  EXPECT_EQ(Copies(), (std::vector<std::string>{"cities.voc", "streets.voc"}));
  // A source that cannot be reached removes nothing.
  first->SetVocabulary(L"C:\\nowhere\\gone.voc");
  second->SetVocabulary(Wide(source / "missing.voc"));
  EXPECT_EQ(Copies(), (std::vector<std::string>{"cities.voc", "streets.voc"}));
  // No vocabulary at all: the profile's own copy has no use any more.
  first->SetVocabulary(L"");
  EXPECT_EQ(Copies(), std::vector<std::string>{"cities.voc"});
}

TEST_F(VocabularyCopy, CopiesOnlyWhenTheSourceIsNewer) {
  Held<PageRecogProfileA2iADR> profile(PageRecogProfileA2iADR::Create(-1));
  const fs::path voc = Source("names.voc", "anna\n");
  profile->SetVocabulary(Wide(voc));
  ASSERT_EQ(Copies(), std::vector<std::string>{"names.voc"});
  // A copy changed in the project and newer than the source stays.
  std::ofstream(folder / "names.voc") << "edited\n";
  // The time is moved by a full hour rather than left to the clock, so the result does not depend
  // on how finely the file system records times.
  fs::last_write_time(folder / "names.voc", fs::last_write_time(voc) + std::chrono::hours(1));
  // Setting the same path again compares the times once more; the copy is an hour newer than the
  // source, so the edit survives.
  profile->SetVocabulary(Wide(voc));
  std::string content;
  std::getline(std::ifstream(folder / "names.voc"), content);
  EXPECT_EQ(content, "edited");
  // A newer source is copied again.
  std::ofstream(voc) << "anna\nclara\n";
  // The source is now an hour newer than the edited copy, which makes it two hours newer than it
  // was at first.
  fs::last_write_time(voc, fs::last_write_time(folder / "names.voc") + std::chrono::hours(1));
  std::wstring xml;
  // SaveXML brings the project copy up to date too; SetVocabulary is not called again before the
  // content is checked.
  ASSERT_TRUE(profile->SaveXML(xml));
  // Only the first line is read, which is enough to tell the new source ("anna") from the edited
  // copy ("edited").
  std::getline(std::ifstream(folder / "names.voc"), content);
  EXPECT_EQ(content, "anna");
}

}  // namespace
