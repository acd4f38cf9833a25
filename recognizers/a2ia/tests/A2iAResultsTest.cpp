// The pure parts of an A2iA recognition: value formatting, boxes, pixel
// bytes, country switches, field outputs, and the predefined cheque and
// deposit-ticket results.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "internal/A2iAResults.h"
#include "tarn/A2iAEngine.h"
#include "tarn/Image.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecognizerExceptionA2iA.h"

namespace Tarn::a2ia_detail {
namespace {

// The edges come in pairs, left and right before top and bottom, so a call reads (x1, x2, y1, y2)
// rather than corner by corner. The remaining members stay 0.
_A2iARC_Box Box(float left, float right, float top, float bottom, int32_t unit, int32_t page = 0) {
  return _A2iARC_Box{0, left, right, top, bottom, unit, 0, page};
}

// Holds the vectors of one parse and gives back its collections.
struct Parsed {
  // These vectors must stay declared above out: members are built in declaration order, and out is
  // built from them. Do not copy a Parsed either, since both copies would release the same
  // characters.
  std::vector<std::wstring> texts;
  std::vector<double> confidences;
  std::vector<XDocChars*> characters;
  Results out{texts, confidences, characters};
  ~Parsed() {
    // An entry is null when its field has no usable character set, so the loop has to skip it.
    for (XDocChars* c : characters)
      if (c != nullptr) c->Release();
  }
};

TEST(A2iAFormatting, AmountsDatesAndNumbers) {
  // Amounts are whole cents and keep at least one digit before the point and two after it: 5 gives
  // 0.05, not 0.5.
  const std::pair<uint32_t, const wchar_t*> amounts[] = {
      {0, L"0.00"}, {5, L"0.05"}, {7, L"0.07"}, {42, L"0.42"}, {1234, L"12.34"}, {123456, L"1234.56"}};
  for (const auto& [cents, text] : amounts) EXPECT_EQ(AmountToString(cents), text) << cents;
  // The arguments run day, month, year, but the text puts the month first. A 0 in any of the three
  // gives an empty text.
  EXPECT_EQ(ToDate(5, 12, 2013), L"12-05-2013");
  EXPECT_EQ(ToDate(31, 12, 2013), L"12-31-2013");
  EXPECT_EQ(ToDate(0, 12, 2013), L"");
  EXPECT_EQ(ToDate(5, 0, 2013), L"");
  EXPECT_EQ(ToDate(5, 12, 0), L"");
  // The largest 32-bit unsigned value, which would print as -1 if it passed through a signed type.
  EXPECT_EQ(LongToString(4294967295u), L"4294967295");
  // The length is an upper bound: 6 cuts nine digits to six, while a zero byte inside the length
  // ends the text earlier, so "ab\0cd" with length 5 gives "ab".
  EXPECT_EQ(A2iACharToString("123456789", 6), L"123456");
  EXPECT_EQ(A2iACharToString("ab\0cd", 5), L"ab");
  EXPECT_EQ(A2iACharToString("abc", 0), L"");
  EXPECT_EQ(A2iACharToString("\xE9t\xE9", 3), L"\u00E9t\u00E9");  // Windows-1252
}

TEST(A2iABoxes, EachUnitCodeWithTheSinglePrecisionFactor) {
  struct Case {
    int32_t unit;
    float resolution;
    float left;
    int32_t pixels;
  };
  // Results are cut down, not rounded: 10 in unit 0 at 200 dpi is 10 * 200 / 25.4 = 78.7, which
  // gives 78. Exact arithmetic would give 300 for the first row, so a change to double precision
  // shows up here. Unit 1 is a thousand times unit 0, unit 4 multiplies by the resolution, and
  // unit 3 ignores it, as does the unlisted unit 9.
  const Case cases[] = {
      {0, 300, 25.4f, 299},  // 300 / 25.4 held in single precision
      {2, 300, 25.4f, 299},  {0, 200, 10.0f, 78},  {1, 300, 0.0254f, 299}, {1, 200, 0.01f, 78},
      {3, 300, 17.9f, 17},   {4, 300, 2.0f, 600},  {4, 72, 1.5f, 108},    {9, 300, 17.9f, 17},
  };
  for (const Case& c : cases) {
    // All four edges get the same value, so left and top must convert alike and the width and
    // height must come out as 0.
    const PixelBox p = GetBoxCoordinates(Box(c.left, c.left, c.left, c.left, c.unit), c.resolution);
    EXPECT_EQ(p.left, c.pixels) << c.unit << " " << c.left;
    EXPECT_EQ(p.top, c.pixels) << c.unit << " " << c.left;
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
  }
  // At 100 dpi in unit 4 the width is (3.5 - 1.0) * 100 = 250 and the height (2.25 - 2.0) * 100 =
  // 25.
  const PixelBox p = GetBoxCoordinates(Box(1.0f, 3.5f, 2.0f, 2.25f, 4), 100);
  EXPECT_EQ(p.left, 100);
  EXPECT_EQ(p.width, 250);
  EXPECT_EQ(p.top, 200);
  EXPECT_EQ(p.height, 25);
  // Negative and inverted boxes give zeros; huge ones stay in range.
  const PixelBox negative = GetBoxCoordinates(Box(-5.0f, -9.0f, -1.0f, -2.0f, 3), 300);
  EXPECT_EQ(negative.left, 0);
  EXPECT_EQ(negative.width, 0);
  EXPECT_EQ(negative.top, 0);
  EXPECT_EQ(negative.height, 0);
  // 1e30 * 300 is far beyond int32_t, and converting such a float directly is undefined behaviour
  // in C++, so the result has to be clamped to INT32_MAX.
  const PixelBox huge = GetBoxCoordinates(Box(1e30f, 1e38f, 0.0f, 1e38f, 4), 300);
  EXPECT_EQ(huge.left, INT32_MAX);
  EXPECT_EQ(huge.height, INT32_MAX);
}

TEST(A2iAPixelBytes, EveryLayoutGivesZeroOrOnePerPixel) {
  for (int layout = 0; layout < 3; ++layout) {
    Image* image = Image::Create();
    // 21 is not a multiple of 8, so a row at one bit per pixel ends inside a byte. The converted
    // bytes have no row padding: pixel (x, y) is at y * 21 + x.
    const uint32_t width = 21, height = 5;
    if (layout == 0) image->CreateBinaryImage(width, height, 300, 300);
    if (layout == 1) image->CreateGrayImage(width, height, 300, 300);
    if (layout == 2) image->CreateColorImage(width, height, 300, 300);
    // The pattern shifts from row to row, so a wrong row stride is noticed: row 0 sets x = 0, 5,
    // 10 and so on, row 1 sets x = 1, 6, 11. The binary layout writes 1 at these places, the other
    // two write 0.
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if ((x * 7 + y * 3) % 5 == 0) image->SetPixel(int32_t(x), int32_t(y), layout == 0 ? 1 : 0);
    // The caller owns the returned array and frees it with delete[].
    uint8_t* bytes = ConvertImageToGrayScale(*image);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        EXPECT_EQ(bytes[y * width + x], image->GetPixel(int32_t(x), int32_t(y)) != 0 ? 1 : 0)
            << layout << " " << x << "," << y;
    delete[] bytes;
    image->Release();
  }
}

TEST(A2iACountrySwitches, TheTwentySixRowsAndANumberOutside) {
  // S1 to S7 of each country, as the engine's table gives them.
  const char* rows[26] = {"",       "123456", "1246", "1246", "",  "46", "46", "146", "146",
                          "1467",   "4",      "4",    "4",    "",  "4",  "4",  "",    "4",
                          "146",    "16",     "14",   "1246", "",  "",   "",   "4"};
  // Turns the switches into a string of the numbers that equal 1, so switches 1, 2, 4 and 6 give
  // "1246". Any value other than 1 reads as off.
  const auto switches = [](const check_reader::_A2iARC_Input& in) {
    const int32_t values[7] = {in.switch1, in.switch2, in.switch3, in.switch4, in.switch5, in.switch6, in.switch7};
    std::string set;
    for (int i = 0; i < 7; ++i)
      if (values[i] == 1) set += char('1' + i);
    return set;
  };
  for (int32_t country = 0; country < 26; ++country) {
    // A fresh zeroed record for each country keeps the switches of one row from showing up in the
    // next.
    check_reader::_A2iARC_Input in{};
    in.countrySwitchesOn = 1;
    in.country = country;
    ApplyCountrySwitches(in);
    EXPECT_EQ(switches(in), rows[country]) << country;
  }
  check_reader::_A2iARC_Input outside{};
  outside.countrySwitchesOn = 1;
  outside.country = 30;
  ApplyCountrySwitches(outside);
  EXPECT_EQ(switches(outside), "");
  check_reader::_A2iARC_Input off{};
  // Country 1 would set switches 1 to 6, but countrySwitchesOn is still 0, so none may change.
  off.country = 1;
  ApplyCountrySwitches(off);
  EXPECT_EQ(switches(off), "");
}

// A field output whose words the case sets.
struct FieldCase {
  int32_t type;
  // The text expected with checkReader true; fieldText is the one for false. They differ only for
  // types 14 and 99, where the check reader gives no text.
  const wchar_t* checkText;
  const wchar_t* fieldText;
};

TEST(A2iAFieldValues, BothValueTypeTables) {
  // The arrays are static so that the captureless lambda below can name them and the addresses it
  // stores in the words stay valid after it returns.
  static const char counted[] = "HELLOxyz";     // counted: the first 5 bytes
  static const char terminated[] = "World";
  // Each entry carries its own length, so "twoX" with length 3 reads as "two". The entries are
  // joined with line breaks, the words of type 9 with spaces.
  static A2iARC_ListEntry list[] = {{"one", 3, {}}, {"twoX", 3, {}}};
  static A2iARC_WordEntry words[] = {{0, 0, "big", 0}, {0, 0, "cat", 0}};
  // Builds a field output whose words are laid out by value type. The confidence, 500 thousandths
  // or 0.5, moves with the layout: word 1 after a single value or a terminated text, word 2 after
  // a pointer and a count, word 3 after day, month and year.
  const auto make = [](int32_t type) {
    _A2iARC_FieldOutput f{};
    f.valueType = type;
    const auto set = [&](A2iARC_Word w0, A2iARC_Word w1, A2iARC_Word w2, A2iARC_Word w3 = 0, A2iARC_Word w4 = 0) {
      f.words[0] = w0; f.words[1] = w1; f.words[2] = w2; f.words[3] = w3; f.words[4] = w4;
    };
    const auto text = [](const char* p) { return reinterpret_cast<A2iARC_Word>(p); };
    switch (type) {
      case 1: case 8: set(1234, 500, 0); break;
      case 3: set(2, 500, 0); break;
      case 4: set(1, 500, 0); break;
      case 6: set(5, 12, 2013, 500); break;
      case 7: set(reinterpret_cast<A2iARC_Word>(list), 2, 500); break;
      // Here the confidence in word 2 comes before the data: the array's address is in word 3 and
      // its count in word 4.
      case 9: set(0, 0, 500, reinterpret_cast<A2iARC_Word>(words), 2); break;
      default:
        if (type == 5) {
          set(text(terminated), 500, 0);
        } else if (type == 11 || type == 12) {
          // Zero-terminated in one engine, counted in the other: a length
          // past the text's end stops at its zero byte.
          set(text(terminated), 500, 500);
        } else {
          set(text(counted), 5, 500);
        }
        break;
    }
    return f;
  };
  const FieldCase cases[] = {
      {1, L"12.34", L"12.34"}, {2, L"HELLO", L"HELLO"},  {3, L"0", L"0"},
      {4, L"Yes", L"Yes"},     {5, L"World", L"World"},  {6, L"12-05-2013", L"12-05-2013"},
      {7, L"one\ntwo", L"one\ntwo"}, {8, L"12.34", L"12.34"}, {9, L"big cat", L"big cat"},
      {10, L"HELLO", L"HELLO"}, {11, L"World", L"World"}, {12, L"World", L"World"},
      {13, L"HELLO", L"HELLO"}, {14, L"", L"HELLO"},     {99, L"", L"HELLO"},
  };
  for (const FieldCase& c : cases) {
    for (const bool checkReader : {true, false}) {
      Parsed p;
      AddFieldResultToOutput(make(c.type), checkReader, 300, p.out);
      ASSERT_EQ(p.texts.size(), 1u);
      const std::wstring expected = checkReader ? c.checkText : c.fieldText;
      EXPECT_EQ(p.texts[0], expected) << c.type << (checkReader ? " check" : " field");
      // A type the check reader does not know loses its confidence along with its text, although
      // the record still holds 500.
      EXPECT_DOUBLE_EQ(p.confidences[0], expected.empty() && checkReader ? 0.0 : 0.5) << c.type;
      // A field without characters still adds a null entry, so the three vectors keep the same
      // length and one index serves them all.
      EXPECT_EQ(p.characters[0], nullptr);
    }
  }
  // A value status of 4 gives an empty text and confidence 0.
  _A2iARC_FieldOutput none = make(2);
  none.valueStatus = kValueStatusNone;
  Parsed p;
  AddFieldResultToOutput(none, false, 300, p.out);
  EXPECT_EQ(p.texts[0], L"");
  EXPECT_EQ(p.confidences[0], 0.0);
  // A date with a number 0 keeps the date's confidence.
  _A2iARC_FieldOutput date = make(6);
  date.words[1] = 0;
  Parsed d;
  AddFieldResultToOutput(date, true, 300, d.out);
  EXPECT_EQ(d.texts[0], L"");
  EXPECT_DOUBLE_EQ(d.confidences[0], 0.5);
}

TEST(A2iACharacters, SpacesAreRestoredBetweenTheMatchedCharacters) {
  // "12_34" over four characters 1 2 3 4, in pixels at 1 unit a pixel.
  A2iARC_Character chars[] = {{"1", 900, Box(10, 20, 5, 30, 3)},
                              {"2", 800, Box(22, 32, 6, 31, 3)},
                              {"3", 700, Box(40, 50, 4, 29, 3)},
                              {"4", 600, Box(52, 62, 5, 32, 3)}};
  A2iARC_CharacterSet set{chars, 4, 0};
  static const char text[] = "12_34";
  _A2iARC_FieldOutput f{};
  f.valueType = 2;
  f.words[0] = reinterpret_cast<A2iARC_Word>(text);
  f.words[1] = 5;
  f.words[2] = 750;
  f.characterSets = &set;
  f.characterSetCount = 1;
  Parsed p;
  AddFieldResultToOutput(f, false, 300, p.out);
  // The underscore in the engine's text comes out as a space. The character set has no entry for
  // it, so the collection needs one made up.
  ASSERT_EQ(p.texts[0], L"12 34");
  XDocChars* c = p.characters[0];
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(c->GetCount(), 5u);
  EXPECT_EQ(c->GetText(), L"12 34");
  const XDocChar* space = c->GetItem(2);
  EXPECT_EQ(space->GetText(), L" ");
  // The made-up space fills the gap between its neighbours: it starts one past the right edge of
  // "2", at 33, and its width is 40 - 33 - 1 = 6.
  EXPECT_EQ(space->GetLeft(), 22 + 10 + 1);
  EXPECT_EQ(space->GetWidth(), 40 - 33 - 1);
  EXPECT_EQ(space->GetTop(), 4);
  // Top and bottom are taken over all four characters, not just the neighbours: the lowest bottom,
  // 32, belongs to "4" and the highest top, 4, to "3".
  EXPECT_EQ(space->GetHeight(), 32 - 4);  // lowest bottom less highest top
  EXPECT_DOUBLE_EQ(space->GetConf(), (0.9 + 0.8 + 0.7 + 0.6) / 4);
  // The inserted space moves the later characters up by one, so item 3 is the engine's third
  // character, "3".
  EXPECT_DOUBLE_EQ(c->GetItem(3)->GetConf(), 0.7);
  EXPECT_EQ(c->GetItem(4)->GetLeft(), 52);

  // Characters that differ only by case still match; a count that differs
  // from the space-less text gives no characters.
  static const char lower[] = "ab";
  A2iARC_Character upper[] = {{"A", 500, Box(0, 1, 0, 1, 3)}, {"B", 500, Box(2, 3, 0, 1, 3)}};
  A2iARC_CharacterSet upperSet{upper, 2, 0};
  f.words[0] = reinterpret_cast<A2iARC_Word>(lower);
  f.words[1] = 2;
  f.characterSets = &upperSet;
  Parsed q;
  AddFieldResultToOutput(f, false, 300, q.out);
  ASSERT_NE(q.characters[0], nullptr);
  // The case comes from the field's text, not from the engine's characters "A" and "B".
  EXPECT_EQ(q.characters[0]->GetText(), L"ab");
  // One character against a text of two: the characters are dropped as a whole, but the text is
  // kept.
  upperSet.count = 1;
  Parsed r;
  AddFieldResultToOutput(f, false, 300, r.out);
  EXPECT_EQ(r.characters[0], nullptr);
  EXPECT_EQ(r.texts[0], L"ab");
}

TEST(A2iAOutputs, OutputTypesOfBothEngines) {
  static const char text[] = "x";
  _A2iARC_FieldOutput fields[2]{};
  for (auto& f : fields) {
    f.valueType = 5;
    f.words[0] = reinterpret_cast<A2iARC_Word>(text);
    f.words[1] = 250;
  }
  FieldResultMap map;
  {
    check_reader::_A2iARC_Output out{};
    out.outputType = kOutputFields;
    out.fields = fields;
    out.fieldCount = 2;
    Parsed p;
    ParseCheckReaderOutput(out, 300, p.out, map);
    EXPECT_EQ(p.texts, (std::vector<std::wstring>{L"x", L"x"}));
    // The predefined cheque results are filled for a field output too, and a zeroed cheque still
    // gives an amount.
    EXPECT_EQ(map.count(A2iAPredefinedField::kCheckAmount), 1u);
    // A negative count or a null array gives no fields.
    out.fieldCount = -3;
    Parsed none;
    ParseCheckReaderOutput(out, 300, none.out, map);
    EXPECT_TRUE(none.texts.empty());
    // The array has just two elements, so the count must be refused before any element is read.
    out.fieldCount = kMaxFieldOutputs + 1;
    Parsed tooMany;
    EXPECT_THROW(ParseCheckReaderOutput(out, 300, tooMany.out, map), BaseException);
  }
  {
    field_reader::_A2iARC_Output out{};
    out.outputType = kOutputSingleField;
    out.single = fields[0];
    Parsed p;
    ParseFieldReaderOutput(out, 300, p.out);
    EXPECT_EQ(p.texts, std::vector<std::wstring>{L"x"});
  }
  for (const int32_t type : {0, 2, 3, 5}) {
    check_reader::_A2iARC_Output out{};
    out.outputType = type;
    Parsed p;
    try {
      ParseCheckReaderOutput(out, 300, p.out, map);
      // Reached only when the parse did not throw, which is the failure here.
      ADD_FAILURE() << type;
    } catch (const ZoneRecognizerExceptionA2iA& e) {
      EXPECT_EQ(e.GetErrorId(), 3006);
      EXPECT_EQ(e.GetErrorDescription(), L"The document type is not supported.");
    }
  }
  for (const int32_t type : {0, 3, 4}) {
    field_reader::_A2iARC_Output out{};
    out.outputType = type;
    Parsed p;
    EXPECT_THROW(ParseFieldReaderOutput(out, 300, p.out), ZoneRecognizerExceptionA2iA) << type;
  }
}

TEST(A2iAPredefinedResults, ChequeAndDepositTicket) {
  namespace P = A2iAPredefinedField;
  _A2iARC_CheckOutput check{};
  check.amount = 1234;
  check.amountScore = 870;
  // In unit 4 at 100 dpi this becomes left 100, width 100, top 50 and height 25, on page 1.
  check.amountBox = Box(1.0f, 2.0f, 0.5f, 0.75f, 4, 1);
  check.currency = 9;
  check.dateDay = 31;
  check.dateMonth = 12;
  check.dateYear = 2013;
  check.dateScore = 400;
  check.number = "123456789";
  check.numberLength = 6;
  check.numberScore = 300;
  check.payeeName = "";
  check.signature = 2;
  // Length 2 cuts "77x" to "77". Only index 3 of the line is filled, so its first entry must give
  // no result.
  check.line1[3].value = {"77x", 2, 650};
  FieldResultMap map;
  CheckResult(check, 100, map);
  const auto text = [&](int32_t id) { return map.count(id) ? map[id]->GetText() : std::wstring(L"<none>"); };
  EXPECT_EQ(text(P::kCheckAmount), L"12.34");
  EXPECT_EQ(text(P::kCheckCurrency), L"BRL");
  // The currency takes the confidence of the amount, 870 thousandths.
  EXPECT_DOUBLE_EQ(map[P::kCheckCurrency]->GetConfidence(), 0.87);
  EXPECT_EQ(text(P::kCheckDate), L"12-31-2013");
  EXPECT_EQ(text(P::kCheckNumber), L"123456");
  EXPECT_EQ(text(P::kCheckPayeeName), L"<none>");
  EXPECT_EQ(text(P::kCheckCodeline), L"<none>");
  EXPECT_EQ(text(P::kCheckSignature), L"0");
  EXPECT_EQ(text(P::kCheckLine1First + 3), L"77");
  EXPECT_EQ(text(P::kCheckLine1First), L"<none>");
  // The whole value is one character with the field's box and page.
  FieldResult* amount = map[P::kCheckAmount];
  EXPECT_EQ(amount->GetPageIndex(), 1);
  ASSERT_EQ(amount->GetWord()->GetCount(), 1u);
  const XDocChar* c = amount->GetWord()->GetItem(0);
  EXPECT_EQ(c->GetLeft(), 100);
  EXPECT_EQ(c->GetWidth(), 100);
  EXPECT_EQ(c->GetTop(), 50);
  EXPECT_EQ(c->GetHeight(), 25);
  const XDocChar* line = map[P::kCheckLine1First + 3]->GetWord()->GetItem(0);
  // The bitwise or is 0 only if all four numbers are 0: a line entry without a box gets an empty
  // one.
  EXPECT_EQ(line->GetLeft() | line->GetTop() | line->GetWidth() | line->GetHeight(), 0);
  EXPECT_EQ(map[P::kCheckLine1First + 3]->GetPageIndex(), 0);

  // Currency 0, and a number past the table, give no currency result.
  for (const int32_t currency : {0, 23, 100, -1}) {
    // The map still holds BRL from the call above, so a count of 0 also shows that CheckResult
    // drops old results instead of merging into them.
    check.currency = currency;
    CheckResult(check, 100, map);
    EXPECT_EQ(map.count(P::kCheckCurrency), 0u) << currency;
    EXPECT_EQ(map.count(P::kCheckAmount), 1u);
  }
  // A deposit ticket replaces the cheque's results.
  _A2iARC_DepositTicketOutput ticket{};
  ticket.amount = 5;
  ticket.amountScore = 100;
  ticket.currency = 3;
  DepositTicketResult(ticket, 100, map);
  // Only amount and currency remain; the ticket's zeroed members add nothing.
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(text(P::kDepositAmount), L"0.05");
  EXPECT_EQ(text(P::kDepositCurrency), L"EUR");
}

TEST(A2iACurrencies, TheTableAgainstIsoCodes) {
  // Needs the iso-codes data installed at this path; without it the test fails rather than being
  // skipped.
  std::ifstream in("/usr/share/iso-codes/json/iso_4217.json");
  ASSERT_TRUE(in) << "iso-codes is needed";
  std::stringstream all;
  all << in.rdbuf();
  const std::string json = all.str();
  std::set<std::string> current;
  const std::regex code("\"alpha_3\":\\s*\"([A-Z]{3})\"");
  for (auto it = std::sregex_iterator(json.begin(), json.end(), code); it != std::sregex_iterator(); ++it)
    current.insert((*it)[1]);
  // Guards against a pattern that matches little or nothing, which would make every code in the
  // table look withdrawn.
  ASSERT_GT(current.size(), 100u);
  const std::set<std::string> withdrawn = {"FRF", "IEP", "PTE", "MXP", "NLG", "DEM", "BEF"};
  std::set<std::string> notCurrent;
  EXPECT_EQ(std::wstring(CurrencyCode(0)), L"");
  for (int32_t n = 1; n < kCurrencyCount; ++n) {
    std::string ascii;
    for (const wchar_t* p = CurrencyCode(n); *p != 0; ++p) ascii += char(*p);
    ASSERT_EQ(ascii.size(), 3u) << n;
    if (current.count(ascii) == 0) notCurrent.insert(ascii);
  }
  // The sets must be equal, so the test fails both for a mistyped code, which is not current, and
  // for a withdrawn code that disappears from the table.
  EXPECT_EQ(notCurrent, withdrawn);
}

TEST(A2iAExceptions, DescriptionsOfTheTable) {
  using E = ZoneRecognizerExceptionA2iA;
  EXPECT_EQ(E(3001).GetErrorDescription(), L"At least one of the required arguments is NULL.");
  EXPECT_EQ(E(3002, L"no engine").GetErrorDescription(), L"Recognize failed: no engine");
  EXPECT_EQ(E(3003).GetErrorDescription(), L"Feature not supported");
  EXPECT_EQ(E(3005).GetErrorDescription(), L"Could not create instance of PnxXDocChars for output.");
  EXPECT_EQ(E(3006).GetErrorDescription(), L"The document type is not supported.");
  EXPECT_EQ(E(42).GetErrorDescription(), L"Unknown ZoneRecognizerExceptionA2iA #42");
  // The limit covers the whole description: "Recognize failed: " takes 18 characters, which leaves
  // 1005 of the 5000.
  EXPECT_EQ(E(3002, std::wstring(5000, L'x')).GetErrorDescription().size(), 1023u);
}

TEST(A2iARecords, NamedFieldsStandInTheEngineOrder) {
  using CI = check_reader::_A2iARC_Input;
  // The order of the members is part of the contract with the engine, so they must not be sorted
  // or regrouped. These checks compare order only and allow other members in between.
  EXPECT_LT(offsetof(CI, imageFileName), offsetof(CI, imagesReady));
  EXPECT_LT(offsetof(CI, firstImageDepth), offsetof(CI, extraImages));
  EXPECT_LT(offsetof(CI, countrySwitchesOn), offsetof(CI, country));
  // switch2 really does stand before switch1; putting them in numeric order would swap what the
  // engine reads.
  EXPECT_LT(offsetof(CI, switch2), offsetof(CI, switch1));
  EXPECT_LT(offsetof(CI, switch3), offsetof(CI, switch7));
  using CO = check_reader::_A2iARC_Output;
  EXPECT_LT(offsetof(CO, outputType), offsetof(CO, check));
  EXPECT_LT(offsetof(CO, check), offsetof(CO, fields));
  using FO = field_reader::_A2iARC_Output;
  // list and single begin at the same offset, so outputType has to be checked before either is
  // read.
  EXPECT_EQ(offsetof(FO, list), offsetof(FO, single));
  EXPECT_LT(offsetof(_A2iARC_CheckOutput, memoBox), offsetof(_A2iARC_CheckOutput, payeeName));
  EXPECT_LT(offsetof(_A2iARC_CheckOutput, number), offsetof(_A2iARC_CheckOutput, line1));
  EXPECT_LT(offsetof(_A2iARC_FieldOutput, valueType), offsetof(_A2iARC_FieldOutput, words));
  EXPECT_LT(offsetof(_A2iARC_FieldOutput, valueStatus), offsetof(_A2iARC_FieldOutput, characterSets));
  EXPECT_EQ(sizeof(A2iARC_ExtraImage) % alignof(void*), 0u);
}

}  // namespace
}  // namespace Tarn::a2ia_detail
