// The recognition framework: separator tests, profiles and their copies and
// XML, the profile registries, the page selection of a run, the
// word-storing helpers, the byte buffer and the zone recognition service.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tarn/ByteBuffer.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PageRecognizing.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecognizing.h"
#include "tarn/testing/TestPlugins.h"

namespace Tarn {
namespace {

using testing::TestPageProfile;
using testing::TestZoneProfile;

// With the empty list the true rows come from the character alone: 0x3000 and 0x9FA5 are
// separators while their neighbours 0x2FFF and 0x9FA6 are not, so both ends of that range are
// inclusive. Outside it the list decides: a space counts when the list holds one, and zero does
// not count even then.
TEST(RecogTools, IsSeparatorW) {
  std::wstring none;
  std::wstring space = L" ";
  const struct {
    wchar_t c;
    std::wstring* list;
    bool separator;
  } cases[] = {
      {0x3000, &none, true},  {0x30FF, &none, true}, {0x9FA5, &none, true},  {0x9FA6, &none, false},
      {0x4E00, &none, true},  {0x2FFF, &none, false}, {L'A', &none, false}, {L' ', &space, true},
      {L' ', &none, false},   {0, &space, false},
  };
  for (const auto& c : cases) EXPECT_EQ(RecogTools::IsSeparatorW(c.c, *c.list), c.separator) << int(c.c);
  // The list ends at its first zero character.
  std::wstring cut(L"a\0b", 3);
  // The explicit length 3 keeps the zero and the b behind it inside the string. A search that went
  // by the string's size would therefore find b, and the zero itself.
  EXPECT_TRUE(RecogTools::IsSeparatorW(L'a', cut));
  EXPECT_FALSE(RecogTools::IsSeparatorW(L'b', cut));
  EXPECT_FALSE(RecogTools::IsSeparatorW(0, cut));
}

TEST(RecogTools, IsSeparatorA) {
  // Four characters are stored, the zero and the x included, so x is refused because the search
  // stops at the zero and not because it is absent.
  std::string list(",;\0x", 4);
  EXPECT_TRUE(RecogTools::IsSeparatorA(';', list));
  EXPECT_FALSE(RecogTools::IsSeparatorA('x', list));
  EXPECT_FALSE(RecogTools::IsSeparatorA(0, list));
  std::string cjk;
  // 0x30 is also the high byte of the wide separator 0x3000. With an empty list the narrow test
  // does not accept it.
  EXPECT_FALSE(RecogTools::IsSeparatorA('\x30', cjk));
}

TEST(RecogProfile, CopyCarriesIdNameAndCount) {
  TestZoneProfile* profile = TestZoneProfile::Create(0);
  profile->SetId(12);
  profile->AddRefCount();  // count 2
  // The copy takes over the count of 2 as well, so one more AddRefCount gives 3. It lives on the
  // stack and ends with its scope, whatever its count says, and is therefore not released.
  TestZoneProfile copy(*profile);
  EXPECT_EQ(copy.GetId(), 12);
  EXPECT_EQ(copy.GetName(), L"TestZone0");
  EXPECT_EQ(copy.AddRefCount(), 3);
  // GetName returns a reference that can be written through. The change must reach the original
  // alone, which shows that the copy holds its own string.
  profile->GetName() = L"changed in place";
  EXPECT_EQ(profile->GetName(), L"changed in place");
  EXPECT_EQ(copy.GetName(), L"TestZone0");
  // One release for the reference from Create and one for the reference added above.
  profile->Release();
  profile->Release();
}

TEST(RecogProfile, CheckForWarningsDefaultLeavesItsArguments) {
  TestZoneProfile* profile = TestZoneProfile::Create(-1);
  // All three arguments start with recognisable values, so that a reset to zero or to an empty
  // string would show up in the checks below.
  eRecogProfileWarningType type = static_cast<eRecogProfileWarningType>(7);
  std::wstring title = L"t", text = L"x";
  EXPECT_TRUE(profile->CheckForWarnings(type, title, text));
  EXPECT_EQ(type, 7);
  EXPECT_EQ(title, L"t");
  EXPECT_EQ(text, L"x");
  profile->Release();
}

// A profile that refuses what it reads by throwing.
class RefusingZoneProfile : public TestZoneProfile {
 public:
  bool LoadFromXmlNode(XmlNode*, bool) override { throw BaseException(17); }
};

TEST(RecogProfile, RefusedXmlGivesTheParsedTreeBack) {
  // The sanitizer build's leak check sees a tree that is not released.
  RefusingZoneProfile profile;
  // The text must be well formed: only then does LoadXML get as far as LoadFromXmlNode, whose
  // exception leaves while the parsed tree is still held. A broken text would make it return false
  // earlier and miss this path.
  std::wstring xml = L"<RecogProfile Id=\"1\"/>";
  EXPECT_THROW(profile.LoadXML(xml), BaseException);
}

TEST(RecogProfile, XmlRoundTripThroughText) {
  TestPageProfile* page = TestPageProfile::Create(0);
  page->SetId(4);
  page->SetDetectOrientation(true);
  std::wstring xml;
  ASSERT_TRUE(page->SaveXML(xml));
  TestPageProfile* back = TestPageProfile::Create(-1);
  ASSERT_TRUE(back->LoadXML(xml));
  EXPECT_EQ(back->GetId(), 4);
  EXPECT_EQ(back->GetName(), L"TestPage0");
  EXPECT_TRUE(back->GetDetectOrientation());
  // The element is never closed, so the text cannot be parsed. LoadXML reports this by returning
  // false, and the name set on the next line must survive the failed attempt.
  std::wstring broken = L"<RecogProfile Id=\"1\"";
  back->SetName(L"kept");
  EXPECT_FALSE(back->LoadXML(broken));
  EXPECT_EQ(back->GetName(), L"kept");
  // This text parses, but its root element is not a RecogProfile. That is refused in the same way,
  // with false and not with an exception.
  std::wstring other = L"<Other Id=\"1\"/>";
  EXPECT_FALSE(back->LoadXML(other));
  page->Release();
  back->Release();
}

TEST(RecogProfileRegistry, RegistersFindsCreatesAndRemoves) {
  // The registry is one shared instance that outlives the test. The test expects it empty at the
  // start and has to empty it again, because other tests count the factories in it.
  ZoneRecogProfileRegistry& registry = ZoneRecogProfileRegistry::GetInstance();
  EXPECT_EQ(registry.GetFactoryCount(), 0u);
  EXPECT_EQ(registry.GetFactory(0), nullptr);
  auto* factory = testing::TestZoneProfileFactory::Create();
  // AddFactory takes over the reference that Create made, without adding another. The test adds
  // one of its own just below, so that the factory is still there to be checked after its removal.
  EXPECT_EQ(registry.AddFactory(factory), 0u);
  EXPECT_EQ(registry.GetFactoryByClassname(L"RECOG_ZONE_OCR_TEST"), factory);
  EXPECT_EQ(factory->AddRefCount(), 2);  // the registry's and ours
  // Registering twice leaves one factory.
  registry.AddFactory(testing::TestZoneProfileFactory::Create());
  // Which of the two factories is kept is not tested. In either case the registry has given up its
  // reference to the first one before the last Release.
  EXPECT_EQ(registry.GetFactoryCount(), 1u);

  ZoneRecogProfile* created = ZoneRecognizing::CreateZoneProfileByName(L"RECOG_ZONE_OCR_TEST");
  ASSERT_NE(created, nullptr);
  // A profile made by class name starts without a name, unlike one from
  // TestZoneProfile::Create(0), which is called TestZone0.
  EXPECT_EQ(created->GetName(), L"");
  created->Release();
  EXPECT_EQ(ZoneRecognizing::CreateZoneProfileByName(L"RECOG_ZONE_OCR_OTHER"), nullptr);

  registry.RemoveFactory(L"RECOG_ZONE_OCR_TEST");
  EXPECT_EQ(registry.GetFactoryCount(), 0u);
  // Release returns the count that remains, so 0 proves that the registry let go of its reference.
  // With a leaked one this would be 1.
  EXPECT_EQ(factory->Release(), 0);  // our reference was the last
}

TEST(RecogProfileRegistry, PageRegistryIsItsOwnList) {
  testing::RegisterTestProfiles();
  EXPECT_EQ(PageRecogProfileRegistry::GetInstance().GetFactoryCount(), 1u);
  EXPECT_EQ(ZoneRecogProfileRegistry::GetInstance().GetFactoryCount(), 1u);
  PageRecogProfile* page =
      PageRecogProfileRegistry::GetInstance().CreateProfileByClassname(L"RECOG_PAGE_OCR_TEST");
  ASSERT_NE(page, nullptr);
  // The zone class name is registered at this point, but in the other registry. Null shows that
  // the page registry does not search there.
  EXPECT_EQ(PageRecogProfileRegistry::GetInstance().CreateProfileByClassname(L"RECOG_ZONE_OCR_TEST"), nullptr);
  page->Release();
  // Both registries are shared by the whole test program, so the profiles have to be removed again
  // for tests that expect them to be empty.
  testing::UnregisterTestProfiles();
  EXPECT_EQ(PageRecogProfileRegistry::GetInstance().GetFactoryCount(), 0u);
}

TEST(PageRecognizer, IsOCRNeeded) {
  // A single combination turns recognition off: suppression is set, execution is not forced and
  // the page is -1, meaning no particular page. Naming a page, even page 0, or forcing execution
  // overrides the suppression.
  const struct {
    bool suppress, execute;
    int32_t page;
    bool needed;
  } cases[] = {
      {false, false, -1, true}, {false, false, 2, true}, {true, false, -1, false},
      {true, false, 0, true},   {true, true, -1, true},  {false, true, -1, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageRecognizer::IsOCRNeeded(c.suppress, c.execute, c.page), c.needed)
        << c.suppress << c.execute << c.page;
  }
}

TEST(PageRecognizer, RunSkipsSuppressedPages) {
  XDocument* document = XDocument::Create();
  CDocument* images = document->GetCDocument();
  images->AddPage();
  images->AddPage()->SetSuppressOCR(true);
  XDocRepresentation* representation = XDocRepresentation::Create();
  document->AddRepresentation(representation);
  // The document keeps its own reference to the representation, so the one from Create is given
  // back here.
  representation->Release();
  // This is an ASSERT because pages 0 and 1 are dereferenced below.
  ASSERT_EQ(document->GetPageCount(), 2u);
  TestPageProfile* profile = TestPageProfile::Create(0);
  PageRecognizer* recognizer = profile->CreateRecognizer();
  // -1 runs over the whole document. Page 0 receives one word that carries its index, while page 1
  // is left out because of its flag.
  recognizer->Recognize(document, profile, -1);
  EXPECT_EQ(document->GetPage(0)->GetWordCount(), 1u);
  EXPECT_EQ(document->GetPage(0)->GetWord(0)->GetText(), L"page0");
  EXPECT_TRUE(document->GetPage(0)->GetOCRPerformed());
  EXPECT_EQ(document->GetPage(1)->GetWordCount(), 0u);
  // Asked for alone, the suppressed page takes part.
  recognizer->Recognize(document, profile, 1);
  EXPECT_EQ(document->GetPage(1)->GetWordCount(), 1u);
  recognizer->Release();
  profile->Release();
  document->Release();
}

TEST(PageRecognizing, RecognizesAnImageIntoANewDocument) {
  testing::RegisterTestProfiles();
  PageRecogProfile* profile = PageRecognizing::CreatePageProfileByName(L"RECOG_PAGE_OCR_TEST");
  ASSERT_NE(profile, nullptr);
  PageRecognizing* service = PageRecognizing::Create();
  Image* image = Image::Create();
  image->CreateBinaryImage(40, 20, 200.0f, 200.0f);
  XDocument* result = nullptr;
  std::wstring error;
  ASSERT_EQ(service->Recognize(image, profile, 3, XDocRotationNone, result, error), 0);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->GetRepresentation(0)->GetPage(0)->GetWord(0)->GetText(), L"page0");
  EXPECT_EQ(result->GetCDocument()->GetPage(0)->GetWidth(), 40);
  // The caller owns the document it was given. After this line the pointer is stale, so the
  // failing call below must overwrite it with null, which the check after it confirms.
  result->Release();
  EXPECT_LT(service->Recognize(nullptr, profile, 0, XDocRotationNone, result, error), 0);
  EXPECT_EQ(result, nullptr);
  EXPECT_FALSE(error.empty());
  image->Release();
  service->Release();
  profile->Release();
  testing::UnregisterTestProfiles();
}

TEST(RecogTools, StoreTempWordWithConfAppendsAndResets) {
  std::vector<XDocWord*> words;
  std::wstring text = L"Total";
  int32_t left = 10, top = 20, right = 59, bottom = 39;
  double confidence = 0.75;
  RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->GetText(), L"Total");
  EXPECT_EQ(words[0]->GetLeft(), 10);
  // Right and bottom are inclusive: 59 - 10 + 1 = 50 wide and 39 - 20 + 1 = 20 high.
  EXPECT_EQ(words[0]->GetWidth(), 50);
  EXPECT_EQ(words[0]->GetHeight(), 20);
  EXPECT_DOUBLE_EQ(words[0]->GetConf(), 0.75);
  EXPECT_TRUE(text.empty());
  // The reset rectangle is empty in a form that suits widening: left and top are at the maximum
  // and right and bottom at the minimum, so the next box replaces all four edges. Zeros would pull
  // the origin into the next word's box.
  EXPECT_EQ(left, INT32_MAX);
  EXPECT_EQ(top, INT32_MAX);
  EXPECT_EQ(right, INT32_MIN);
  EXPECT_EQ(bottom, INT32_MIN);
  EXPECT_DOUBLE_EQ(confidence, 1.0);
  // An empty text stores nothing but still resets.
  confidence = 0.2;
  RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
  EXPECT_EQ(words.size(), 1u);
  EXPECT_DOUBLE_EQ(confidence, 1.0);
  // The first box widens the empty rectangle to itself.
  RecogTools::BoundingRectangle(5, 6, 7, 8, left, top, right, bottom);
  EXPECT_EQ(left, 5);
  EXPECT_EQ(bottom, 8);
  // The second box widens only where it sticks out: left goes from 5 to 1 and right from 7 to 9,
  // while top stays 6 because 7 lies below it, and bottom stays 8.
  RecogTools::BoundingRectangle(1, 7, 9, 7, left, top, right, bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(top, 6);
  EXPECT_EQ(right, 9);
  // The vector holds plain pointers and does not release them. Words that are not handed on to a
  // page must be released by hand.
  for (XDocWord* w : words) w->Release();
}

// Engine boxes near the 32-bit limits: the extents are computed without
// overflow and held so that a word's right and bottom edges stay in range.
TEST(RecogTools, WordsFromBoxesAtTheLimitsKeepRepresentableRectangles) {
  struct Case {
    int32_t left, top, right, bottom;
    int32_t width, height;
  };
  // The first row would be 2^32 pixels wide and is held at INT32_MAX. In the second, the inclusive
  // width is 11, but left + 11 would be INT32_MAX + 1, so it is cut to 10. The fourth has equal
  // top and bottom and is one pixel high. In the last, right lies before left, and the size
  // becomes 0 instead of negative.
  const Case cases[] = {
      {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {INT32_MAX - 10, 0, INT32_MAX, 9, 10, 10},
      {-5, -5, 4, 4, 10, 10},
      {INT32_MIN, 0, INT32_MIN + 9, 0, 10, 1},
      {7, 7, 3, 3, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<XDocWord*> words;
    std::wstring text = L"7";
    int32_t left = c.left, top = c.top, right = c.right, bottom = c.bottom;
    double confidence = 1.0;
    RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words[0]->GetLeft(), c.left);
    EXPECT_EQ(words[0]->GetWidth(), c.width) << c.left << " " << c.right;
    EXPECT_EQ(words[0]->GetHeight(), c.height) << c.top << " " << c.bottom;
    // The sum is formed in 64 bits so that the check cannot itself overflow when a width is wrong.
    EXPECT_GE(int64_t(words[0]->GetLeft()) + words[0]->GetWidth(), c.left);
    EXPECT_LE(int64_t(words[0]->GetLeft()) + words[0]->GetWidth(), INT32_MAX);
    for (XDocWord* w : words) w->Release();
  }
  // Digits far apart on one band are no split number, and joining words at
  // the limits keeps the union representable.
  XDocPage* page = XDocPage::Create();
  std::vector<XDocWord*> words;
  // Each word is 9 pixels wide. The gap between the first and the second does not fit into 32
  // bits, and if it wrapped round it could pass for a small one. The second ends at INT32_MAX - 12
  // and the third starts at INT32_MAX - 9, which leaves 2 pixels between them, so these two are
  // joined.
  for (const int32_t x : {INT32_MIN, INT32_MAX - 20, INT32_MAX - 9}) {
    std::wstring text = L"12";
    int32_t left = x, top = 0, right = x + 8, bottom = 9;
    double confidence = 1.0;
    RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
  }
  RecogTools::StoreTempWordsToPage(words, page, true);
  ASSERT_EQ(page->GetWordCount(), 2u);
  EXPECT_EQ(page->GetWord(0)->GetLeft(), INT32_MIN);
  EXPECT_EQ(page->GetWord(1)->GetText(), L"1212");
  EXPECT_EQ(page->GetWord(1)->GetLeft(), INT32_MAX - 20);
  // The union runs from INT32_MAX - 20 to the inclusive edge INT32_MAX - 1, which is 20 pixels.
  // Left plus width is then exactly INT32_MAX.
  EXPECT_EQ(page->GetWord(1)->GetWidth(), 20);
  page->Release();
}

// Words on one line: (text, left, width, confidence).
struct LineWord {
  const wchar_t* text;
  int32_t left, width;
  double confidence;
};

// Builds the words through StoreTempWordWithConf, all on the band from 100 to 119. That function
// takes its arguments by reference and resets them, hence the fresh locals for each word. The
// caller owns the returned words until it passes them to StoreTempWordsToPage.
std::vector<XDocWord*> Line(std::initializer_list<LineWord> line) {
  std::vector<XDocWord*> words;
  for (const LineWord& s : line) {
    std::wstring text = s.text;
    // The right edge is inclusive: left 22 and width 30 give 51.
    int32_t left = s.left, top = 100, right = s.left + s.width - 1, bottom = 119;
    double confidence = s.confidence;
    RecogTools::StoreTempWordWithConf(words, text, left, top, right, bottom, confidence, false);
  }
  return words;
}

TEST(RecogTools, StoreTempWordsToPageMovesAndJoinsSplitNumbers) {
  XDocPage* page = XDocPage::Create();
  // "12" and "345" 2 pixels apart (characters are 10 wide): one number.
  std::vector<XDocWord*> words = Line({{L"12", 0, 20, 0.9}, {L"345", 22, 30, 0.6}, {L"EUR", 80, 30, 1.0}});
  RecogTools::StoreTempWordsToPage(words, page, true);
  // The words now belong to the page and the vector is emptied, so the test releases only the
  // page.
  EXPECT_TRUE(words.empty());
  ASSERT_EQ(page->GetWordCount(), 2u);
  EXPECT_EQ(page->GetWord(0)->GetText(), L"12345");
  // "12" covers 0 to 19 and "345" covers 22 to 51, so the joined word spans 52 pixels, the gap of
  // 2 included. Its confidence is the lower of 0.9 and 0.6.
  EXPECT_EQ(page->GetWord(0)->GetWidth(), 52);
  EXPECT_DOUBLE_EQ(page->GetWord(0)->GetConf(), 0.6);
  EXPECT_EQ(page->GetWord(1)->GetText(), L"EUR");
  page->Release();

  // Without the flag, and with a wide gap, the words stay apart.
  for (bool correct : {false, true}) {
    XDocPage* other = XDocPage::Create();
    // With the flag set the gap is 20 pixels, two characters wide, which is too much for one
    // number. Without it the gap is the same 2 pixels that were joined above, so only the flag
    // keeps the words apart.
    std::vector<XDocWord*> apart =
        correct ? Line({{L"12", 0, 20, 1.0}, {L"345", 40, 30, 1.0}}) : Line({{L"12", 0, 20, 1.0}, {L"345", 22, 30, 1.0}});
    RecogTools::StoreTempWordsToPage(apart, other, correct);
    EXPECT_EQ(other->GetWordCount(), 2u) << correct;
    other->Release();
  }
}

TEST(ByteBuffer, RoundTripAndRefusals) {
  ByteBuffer buffer;
  unsigned int position = 0;
  buffer.EncodeLong(-5, position);
  buffer.EncodeTarnString(L"Zone \U0001F600", position);
  buffer.EncodeLong(7, position);
  // A long takes 4 bytes. The string takes a 4-byte length and 2 bytes for each UTF-16 unit: five
  // for "Zone " and two for the character outside the basic plane, 7 in all. The total is 26.
  EXPECT_EQ(position, 4u + 4u + 2u * 7u + 4u);
  unsigned int read = 0;
  EXPECT_EQ(buffer.DecodeLong(read), -5);
  EXPECT_EQ(buffer.DecodeTarnString(read), L"Zone \U0001F600");
  EXPECT_EQ(buffer.DecodeLong(read), 7);
  unsigned int end = read;
  // The read position is now at the end of the data. The refused read must leave it there, so that
  // a caller can catch the exception and still know where it was.
  EXPECT_THROW(buffer.DecodeLong(end), BaseException);
  EXPECT_EQ(end, read);
  // A length beyond the buffer is refused without moving.
  unsigned int at = 0;
  ByteBuffer bad;
  // The 1000 is later read as the length prefix of a string, with no bytes behind it.
  bad.EncodeLong(1000, at);
  unsigned int from = 0;
  EXPECT_THROW(bad.DecodeTarnString(from), BaseException);
  EXPECT_EQ(from, 0u);
  ByteBuffer copy;
  copy = buffer;
  unsigned int again = 0;
  EXPECT_EQ(copy.DecodeLong(again), -5);
}

// Sets columns 3 to 7 in rows 2 to 5, which is 5 x 4 = 20 pixels, in an image of 20 x 10. The zone
// tests rely on these numbers. The caller releases the image.
Image* BlackSquare() {
  Image* image = Image::Create();
  image->CreateBinaryImage(20, 10, 200.0f, 200.0f);
  for (int32_t y = 2; y < 6; ++y)
    for (int32_t x = 3; x < 8; ++x) image->SetPixel(x, y, 1);
  return image;
}

TEST(ZoneRecognizing, RecognizesThroughTheProfilesRecognizer) {
  ZoneRecognizing* service = ZoneRecognizing::Create();
  TestZoneProfile* profile = TestZoneProfile::Create(0);
  Image* image = BlackSquare();
  std::wstring text;
  // Starts outside the expected values, so that the 1.0 below proves that the service wrote it.
  double confidence = -1.0;
  XDocChars* characters = XDocChars::Create();
  EXPECT_EQ(service->Recognize(image, profile, 0, 0, 20, 10, text, confidence, characters, false, nullptr), 0);
  // The test recognizer answers with the number of set pixels in the zone, here the whole square.
  EXPECT_EQ(text, L"20");
  EXPECT_DOUBLE_EQ(confidence, 1.0);
  EXPECT_EQ(characters->GetCount(), 1u);

  // Zones are left, top, width and height. The first covers columns 0 to 4 and rows 0 to 3 and
  // meets the square in 2 x 2 pixels, the second lies wholly inside it with 2 x 2, and the third
  // starts to the right of it. This gives 4, 4 and 0.
  std::vector<int32_t> lefts{0, 3, 10}, tops{0, 2, 0}, widths{5, 2, 10}, heights{4, 2, 10};
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  EXPECT_EQ(service->Recognize(image, profile, 3, lefts, tops, widths, heights, texts, confidences, false, nullptr), 0);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"4", L"4", L"0"}));
  EXPECT_EQ(confidences.size(), 3u);

  // Arguments it refuses: negative codes, empty results.
  std::wstring diagnostics;
  // The zone would end at 15 + 10 = 25, beyond the image width of 20. The text still holds "20"
  // from the first call, so finding it empty shows that a refusal clears old results.
  EXPECT_LT(service->Recognize(image, profile, 15, 0, 10, 10, text, confidence, nullptr, true, &diagnostics), 0);
  EXPECT_TRUE(text.empty());
  EXPECT_DOUBLE_EQ(confidence, 0.0);
  EXPECT_FALSE(diagnostics.empty());
  EXPECT_LT(service->Recognize(nullptr, profile, 0, 0, 1, 1, text, confidence, nullptr, false, nullptr), 0);
  // The count says four zones, but the vectors hold three entries each.
  EXPECT_LT(service->Recognize(image, profile, 4, lefts, tops, widths, heights, texts, confidences, false, nullptr), 0);

  characters->Release();
  image->Release();
  profile->Release();
  service->Release();
}

// Recognizers whose Recognize throws: a BaseException or, when asked, an
// exception of another kind. They count their Init, Deinit and deletion.
struct RunCounts {
  int inits = 0;
  int deinits = 0;
  int deleted = 0;
};
// The counts live outside the recognizer because it is already deleted when they are checked.
RunCounts g_counts;
bool g_throwForeign = false;

// Marked as not returning so that the Recognize overrides can end with this call and need no
// return value.
[[noreturn]] void ThrowAsAsked(const wchar_t* text) {
  if (g_throwForeign) throw std::runtime_error("engine gone");
  throw BaseException(17, text);
}

template <class Base>
class CountingRecognizer : public Base {
 public:
  // The new object starts with one reference, which belongs to whoever called CreateRecognizer.
  // One Release must then delete it, and the deletion count depends on this.
  CountingRecognizer() { this->AddRefCount(); }
  const std::wstring& GetClassname() override { return name_; }
  const std::wstring& GetDisplayname() override { return name_; }
  const std::wstring& GetDescription() override { return name_; }
  void GetVersion(std::wstring&, std::wstring&) override {}
  // The comma counts the call and then returns 0, so that the run goes on to Recognize.
  int32_t Init() override { return ++g_counts.inits, 0; }
  int32_t Deinit() override { return ++g_counts.deinits, 0; }

 protected:
  // Being protected, it keeps outside code from deleting the recognizer directly, so a counted
  // deletion comes from the reference count reaching zero.
  ~CountingRecognizer() override { ++g_counts.deleted; }

 private:
  std::wstring name_ = L"THROWING";
};

class ThrowingZoneRecognizer : public CountingRecognizer<ZoneRecognizer> {
 public:
  int32_t Recognize2(Image*, ZoneRecogProfile*, int32_t, std::vector<int32_t>&, std::vector<int32_t>&,
                     std::vector<int32_t>&, std::vector<int32_t>&, std::vector<std::wstring>&,
                     std::vector<double>&, bool, std::wstring*) override {
    return -1;
  }
  int32_t Recognize(Image*, ZoneRecogProfile*, int32_t, int32_t, int32_t, int32_t, std::wstring& text,
                    double& confidence, XDocChars*, bool, std::wstring*) override {
    // Results are written before the throw, so that the test can tell whether the service clears
    // what a failed recognizer left behind.
    text = L"partial";
    confidence = 0.5;
    ThrowAsAsked(L"engine refused the zone");
  }
};

class ThrowingPageRecognizer : public CountingRecognizer<PageRecognizer> {
 public:
  int32_t Recognize(XDocument*, PageRecogProfile*, int32_t) override { ThrowAsAsked(L"engine refused the page"); }
  bool IsParallelizable() override { return false; }
};

class ThrowingZoneProfile : public TestZoneProfile {
 public:
  // These profiles are made with new and not through Create, so the constructor adds the reference
  // that the test's Release gives back.
  ThrowingZoneProfile() { AddRefCount(); }
  ZoneRecognizer* CreateRecognizer() override { return new ThrowingZoneRecognizer(); }
};

class ThrowingPageProfile : public TestPageProfile {
 public:
  ThrowingPageProfile() { AddRefCount(); }
  PageRecognizer* CreateRecognizer() override { return new ThrowingPageRecognizer(); }
};

// Runs `run` once for each kind of failure and checks that the recognizer
// was initialised, deinitialised and deleted exactly once.
void ForEachFailure(const std::function<void(bool foreign)>& run) {
  for (const bool foreign : {false, true}) {
    // Both settings must be in place before the run. Without the fresh counts the second pass
    // would see 2 where 1 is expected.
    g_counts = RunCounts{};
    g_throwForeign = foreign;
    run(foreign);
    EXPECT_EQ(g_counts.inits, 1) << foreign;
    EXPECT_EQ(g_counts.deinits, 1) << foreign;
    EXPECT_EQ(g_counts.deleted, 1) << foreign;
  }
}

TEST(ZoneRecognizing, AFailedRunStillDeinitialisesAndReleasesTheRecognizer) {
  ZoneRecognizing* service = ZoneRecognizing::Create();
  ThrowingZoneProfile* profile = new ThrowingZoneProfile();
  Image* image = BlackSquare();
  ForEachFailure([&](bool foreign) {
    std::wstring text;
    double confidence = -1.0;
    std::wstring diagnostics;
    // An exception of another kind passes through the service to the caller, while a BaseException
    // is turned into kErrorRecognizer with its text in the diagnostics. The early return skips
    // only the checks on results; ForEachFailure still checks the clean-up for both kinds.
    if (foreign) {
      EXPECT_THROW(
          service->Recognize(image, profile, 0, 0, 5, 5, text, confidence, nullptr, true, &diagnostics),
          std::runtime_error);
      return;
    }
    EXPECT_EQ(service->Recognize(image, profile, 0, 0, 5, 5, text, confidence, nullptr, true, &diagnostics),
              ZoneRecognizing::kErrorRecognizer);
    EXPECT_TRUE(text.empty());
    EXPECT_DOUBLE_EQ(confidence, 0.0);
    EXPECT_NE(diagnostics.find(L"engine refused the zone"), std::wstring::npos);
  });
  image->Release();
  profile->Release();
  service->Release();
}

// The new document is given back too (the sanitizer build reports it
// otherwise).
TEST(PageRecognizing, AFailedRunStillDeinitialisesAndReleasesTheRecognizer) {
  PageRecognizing* service = PageRecognizing::Create();
  ThrowingPageProfile* profile = new ThrowingPageProfile();
  Image* image = BlackSquare();
  ForEachFailure([&](bool foreign) {
    XDocument* result = nullptr;
    std::wstring error;
    if (foreign) {
      EXPECT_THROW(service->Recognize(image, profile, 0, XDocRotationNone, result, error), std::runtime_error);
    } else {
      EXPECT_EQ(service->Recognize(image, profile, 0, XDocRotationNone, result, error),
                PageRecognizing::kErrorRecognizer);
      EXPECT_NE(error.find(L"engine refused the page"), std::wstring::npos);
    }
    // Holds for both kinds of failure: the caller gets no half-finished document, not even when
    // the exception passes through, and so has nothing to release.
    EXPECT_EQ(result, nullptr);
  });
  image->Release();
  profile->Release();
  service->Release();
}

}  // namespace
}  // namespace Tarn
