// The engine binding's own rules: the score limit and the words taken from a
// result, the page's pixel bytes, the vocabulary key and the path helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "A2iADRTestSupport.h"
#include "tarn/A2iADREngine.h"
#include "tarn/XDocWord.h"

namespace {

using namespace a2iadr_test;
using Tarn::A2iADREngine;

// Zeroes the whole record first, so fields not set here do not hold stack garbage. The text
// pointer is stored, not copied, so the string must outlive the record; the tests pass literals or
// null.
A2iARCWord Record(uint32_t score, const char* text, float left, float right, float top, float bottom) {
  A2iARCWord word;
  std::memset(&word, 0, sizeof word);
  word.score = score;
  word.text = text;
  word.left = left;
  word.right = right;
  word.top = top;
  word.bottom = bottom;
  return word;
}

// Runs CollectWords over a list of records and keeps the outcome for the checks. The result only
// points into words_, so the records are held as a member, and the destructor releases each word
// that CollectWords handed out.
struct Collected {
  explicit Collected(std::vector<A2iARCWord> records, double threshold) : words_(std::move(records)) {
    A2iARCResult result;
    std::memset(&result, 0, sizeof result);
    result.words = words_.data();
    result.wordCount = static_cast<uint32_t>(words_.size());
    ok = A2iADREngine::CollectWords(result, words, threshold);
  }
  ~Collected() {
    for (auto* w : words) w->Release();
  }
  std::vector<std::wstring> Texts() const {
    std::vector<std::wstring> t;
    for (auto* w : words) t.push_back(w->GetText());
    return t;
  }
  std::vector<A2iARCWord> words_;
  std::vector<Tarn::XDocWord*> words;
  bool ok = false;
};

// A score equal to the limit passes: 0.3 gives 300, which keeps 300 and drops 299. A negative
// threshold wraps around in the unsigned limit: -0.5 gives 4294966797, which is 2^32 - 499, above
// every score here, so no word passes.
TEST(A2iADREngine, ThresholdLimit) {
  struct Case {
    double threshold;
    uint32_t limit;
    std::vector<std::wstring> passing;  // of scores 0, 299, 300, 999, 1000
  };
  for (const Case& c : {Case{0.0, 0, {L"s0", L"s299", L"s300", L"s999", L"s1000"}},
                        Case{0.3, 300, {L"s300", L"s999", L"s1000"}}, Case{1.0, 1000, {L"s1000"}},
                        Case{-0.5, 4294966797u, {}}}) {
    SCOPED_TRACE(c.threshold);
    EXPECT_EQ(A2iADREngine::ScoreLimit(c.threshold), c.limit);
    Collected got({Record(0, "s0", 0, 1, 0, 1), Record(299, "s299", 0, 1, 0, 1), Record(300, "s300", 0, 1, 0, 1),
                   Record(999, "s999", 0, 1, 0, 1), Record(1000, "s1000", 0, 1, 0, 1)},
                  c.threshold);
    EXPECT_TRUE(got.ok);
    EXPECT_EQ(got.Texts(), c.passing);
  }
}

// Edges are cut to whole pixels and both ends count. For "cut", 10.9 and 20.2 become 10 and 20, so
// the width is 20 - 10 + 1 = 11; 3.5 and 8.9 become 3 and 8, so the height is 6. Equal edges
// therefore still give a box of 1 by 1.
TEST(A2iADREngine, WordBoxesAndSkippedRecords) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Collected got({Record(900, "same", 5, 5, 7, 7), Record(900, "cut", 10.9f, 20.2f, 3.5f, 8.9f),
                 Record(900, "", 1, 2, 1, 2), Record(900, nullptr, 1, 2, 1, 2), Record(900, "nan", nan, 2, 1, 2),
                 Record(900, "huge", 0, 3e9f, 1, 2), Record(900, "\xe9t\xe9", 0, 1, 0, 1)},
                0.3);
  ASSERT_TRUE(got.ok);
  ASSERT_EQ(got.Texts(), (std::vector<std::wstring>{L"same", L"cut", L"\u00e9t\u00e9"}));
  EXPECT_EQ(got.words[0]->GetWidth(), 1);
  EXPECT_EQ(got.words[0]->GetHeight(), 1);
  EXPECT_EQ(got.words[1]->GetLeft(), 10);
  EXPECT_EQ(got.words[1]->GetWidth(), 11);
  EXPECT_EQ(got.words[1]->GetTop(), 3);
  EXPECT_EQ(got.words[1]->GetHeight(), 6);
  EXPECT_FALSE(got.words[1]->GetRightToLeft());

  // A count without a list is refused as a whole.
  A2iARCResult broken;
  std::memset(&broken, 0, sizeof broken);
  broken.wordCount = 3;
  std::vector<Tarn::XDocWord*> words;
  EXPECT_FALSE(A2iADREngine::CollectWords(broken, words, 0.3));
  EXPECT_TRUE(words.empty());
}

TEST(A2iADREngine, PixelBytesOfBitonalAndGrayPages) {
  for (auto kind : {tarn::testing::PageKind::kBitonal, tarn::testing::PageKind::kGray}) {
    tarn::testing::ImageRef image;
    // A width of 37 is no multiple of 8, so a bitonal row ends inside a byte and a mistake in row
    // padding would shift the later rows.
    tarn::testing::MakeBlankPage(image.get(), kind, 37, 5, 300, 300);
    // Ink is 1 on the bitonal page but 0 on the gray one; both must come out as byte 1.
    const int32_t ink = kind == tarn::testing::PageKind::kBitonal ? 1 : 0;
    tarn::testing::FillRect(image.get(), 3, 1, 30, 2, ink);
    uint32_t width = 0, height = 0;
    auto bytes = A2iADREngine::BuildPixelBytes(image.get(), width, height);
    ASSERT_EQ(width, 37u);
    ASSERT_EQ(height, 5u);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x) {
        // The rectangle starts at 3,1 and is 30 by 2 pixels, so it covers x 3 to 32 and y 1 to 2.
        const bool inside = x >= 3 && x < 33 && y >= 1 && y < 3;
        ASSERT_EQ(bytes[y * width + x], inside ? 1 : 0) << x << "," << y;
      }
    // The caller's page keeps its kind.
    EXPECT_EQ(image->IsGray(), kind == tarn::testing::PageKind::kGray);
  }
}

TEST(A2iADREngine, VocabularyKeyFollowsLanguagePathAndTime) {
  tarn::testing::TempFolder temp;
  const fs::path voc = temp.File("names.voc");
  std::ofstream(voc) << "anna\n";
  // The file clock may count from another epoch than the system clock, so the Unix time is
  // converted before it is set.
  fs::last_write_time(voc, fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1700000000))));
  Held<Tarn::PageRecogProfileA2iADR> profile(Tarn::PageRecogProfileA2iADR::Create(-1));
  profile->SetLanguage(Tarn::A2iADR_DE);
  profile->SetVocabulary(Wide(voc));
  EXPECT_EQ(A2iADREngine::VocabularyKey(profile.get()), L"14|" + Wide(voc) + L"|1700000000");
  profile->SetVocabulary(L"C:\\none\\missing.voc");
  EXPECT_EQ(A2iADREngine::VocabularyKey(profile.get()), L"14|C:\\none\\missing.voc|0");
  // Uncut, the key would have 3 + 600 + 2 = 605 characters; it is cut to 511.
  profile->SetVocabulary(std::wstring(600, L'a'));
  EXPECT_EQ(A2iADREngine::VocabularyKey(profile.get()).size(), 511u);
}

TEST(A2iADREngine, PathPartsAndEngineText) {
  EXPECT_EQ(Tarn::GetFolderFromPath(L"C:\\p\\Project.fpr"), L"C:\\p");
  EXPECT_EQ(Tarn::GetFolderFromPath(L"C:/p/x/Project.fpr"), L"C:/p/x");
  EXPECT_EQ(Tarn::GetFolderFromPath(L"Project.fpr"), L"");
  EXPECT_EQ(Tarn::GetFileNameFromPath(L"C:\\p\\names.voc"), L"names.voc");
  EXPECT_EQ(Tarn::GetFileNameFromPath(L"names.voc"), L"names.voc");
  // Text ends at the first NUL or at the given length, whichever comes first: a length of 5 still
  // gives two characters here.
  EXPECT_EQ(A2iADREngine::WideFromEngineText("ab\0cd", 5), L"ab");
  EXPECT_EQ(A2iADREngine::WideFromEngineText("abcd", 2), L"ab");
  EXPECT_EQ(A2iADREngine::WideFromEngineText("abcd", 0), L"");
}

}  // namespace
