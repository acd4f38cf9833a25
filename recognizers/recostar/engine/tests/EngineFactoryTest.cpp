// The engine's class factories as the client reaches them: known only after
// the engine has loaded their library by its short name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/testing/RecoStarScript.h"
#include "tarn/testing/TempFolder.h"

namespace {

struct Country {
  std::string name;
  int32_t type;
  int32_t codePage;
  std::string languages;
};

// Each test gets at most one factory reference, held in factory_ and released in TearDown.
class EngineFactory : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(recostar_test::UseStandInEngine()); }
  void TearDown() override {
    if (factory_ != nullptr) factory_->Release();
  }

  // Looks the factory up, and if it is unknown loads the library and looks again; a failed first
  // lookup must leave the pointer null. Returns null if loading or the second lookup fails. The
  // fixture owns the reference, so tests must not release it, and a second call in one test would
  // overwrite it unreleased.
  stdapi::IRecoStarEngineFactory* Factory() {
    if (!StdApiGetClassFactoryByName("recognition:RecoStarEngine", &factory_)) {
      EXPECT_EQ(factory_, nullptr);
      if (!StdApiLoadLibrary("recognition")) return nullptr;
      if (!StdApiGetClassFactoryByName("recognition:RecoStarEngine", &factory_)) return nullptr;
    }
    return static_cast<stdapi::IRecoStarEngineFactory*>(factory_);
  }

  // Collects entries by index and stops at the first that can't be read, so a short list can also
  // mean a failed entry. The limit 511 leaves one byte of each zeroed buffer for the terminator.
  static std::vector<Country> Countries(stdapi::IRecoStarEngineFactory* f) {
    std::vector<Country> out;
    for (int32_t i = 0; i < f->GetCountryCount(); ++i) {
      char name[512] = {};
      char languages[512] = {};
      Country c{};
      if (!f->GetCountryEntry(i, name, 511, languages, 511, &c.type, &c.codePage)) break;
      c.name = name;
      c.languages = languages;
      out.push_back(c);
    }
    return out;
  }

  stdapi::IClassFactory* factory_ = nullptr;
  tarn::testing::TempFolder temp_;
};

TEST_F(EngineFactory, RecognitionFactoryComesWithItsLibrary) {
  stdapi::IRecoStarEngineFactory* f = Factory();
  ASSERT_NE(f, nullptr);
  EXPECT_STREQ(f->GetFactoryName(), "recognition:RecoStarEngine");
  const std::vector<Country> countries = Countries(f);
  ASSERT_FALSE(countries.empty());
  bool japan = false;
  for (const Country& c : countries) japan = japan || c.name == "JAPAN_LATIN_ONLY";
  EXPECT_TRUE(japan);
  EXPECT_EQ(countries[0].name, "USA");
  EXPECT_EQ(countries[0].type, stdapi::kCountryTypeCountry);
  // The created object belongs to the test, which releases it itself, unlike the factory.
  stdapi::IObject* engine = nullptr;
  ASSERT_TRUE(f->GetCreator()->CreateObject(&engine));
  EXPECT_TRUE(engine->IsKindOf("RecoStarEngine"));
  engine->Release();
}

TEST_F(EngineFactory, ScriptedCountriesAndPairs) {
  tarn::testing::RecoStarScript()
      .Country("SWEDEN", 1, 1252, "SWEDISH;ENGLISH")
      .Country("FINNISH", 2, 1252, "FINNISH")
      .Incompatible("SWEDEN", "FINNISH")
      .Install(temp_.File("script.txt"));
  stdapi::IRecoStarEngineFactory* f = Factory();
  ASSERT_NE(f, nullptr);
  const std::vector<Country> countries = Countries(f);
  ASSERT_EQ(countries.size(), 2u);
  EXPECT_EQ(countries[0].languages, "SWEDISH;ENGLISH");
  EXPECT_EQ(countries[1].type, stdapi::kCountryTypeLanguage);
  // The pair was scripted as SWEDEN, FINNISH and is asked in reverse, so the order must not
  // matter. A pair that was not listed is combinable.
  EXPECT_FALSE(f->IsCombinable("FINNISH", "SWEDEN"));
  EXPECT_TRUE(f->IsCombinable("SWEDEN", "USA"));
  // Names are cut to the buffer's size.
  char name[4] = {};
  char languages[4] = {};
  int32_t type = 0, codePage = 0;
  // With a limit of 3, "SWEDEN" is cut to "SWE" and the fourth byte holds the terminator.
  ASSERT_TRUE(f->GetCountryEntry(0, name, 3, languages, 3, &type, &codePage));
  EXPECT_STREQ(name, "SWE");
}

// The scripted load failure must reach the caller as a null factory, not as an exception.
TEST_F(EngineFactory, LibraryThatWillNotLoad) {
  tarn::testing::RecoStarScript().Fail("load:recognition").Install(temp_.File("script.txt"));
  EXPECT_EQ(Factory(), nullptr);
  // Names are short names inside the engine folder, never paths.
  EXPECT_FALSE(StdApiLoadLibrary("../bin/recognition"));
  EXPECT_FALSE(StdApiLoadLibrary("NoSuchLibrary"));
}

}  // namespace
