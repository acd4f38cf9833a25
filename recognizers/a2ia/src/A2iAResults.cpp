/*
 * Converts an engine's output record into texts, confidences, character lists and predefined
 * results, and prepares pixels and country switches for its input. The parse functions choose the
 * valid part of the record by output type. A field takes its text and confidence from FieldValue
 * and its characters from GenerateDetailedCharactersForOutput, and lands at the same index in
 * three vectors. Cheque and deposit-ticket values go through StoreOne into a map keyed by field
 * id. Nothing is remembered between calls, but the record's texts and arrays must still be
 * readable during the conversion.
 */
#include "internal/A2iAResults.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "tarn/A2iAEngine.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecognizerExceptionA2iA.h"
#include "tarn/platform/Text.h"

namespace Tarn::a2ia_detail {
namespace {

// The ISO code of each engine currency number; the table keeps the
// withdrawn codes the engine still reports.
constexpr const wchar_t* kCurrencies[kCurrencyCount] = {
    L"",    L"USD", L"FRF", L"EUR", L"GBP", L"HKD", L"AUD", L"IEP", L"CAD", L"BRL", L"PTE", L"MXP",
    L"NLG", L"THB", L"DEM", L"XPF", L"CLP", L"BEF", L"SGD", L"MYR", L"INR", L"ZAR", L"COP"};

// The seven country switches of each country number 0-25, S1 to S7.
constexpr uint8_t kCountrySwitches[26][7] = {
    {0, 0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 0}, {1, 1, 0, 1, 0, 1, 0}, {1, 1, 0, 1, 0, 1, 0},
    {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 1, 0}, {0, 0, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 0, 1, 0},
    {1, 0, 0, 1, 0, 1, 0}, {1, 0, 0, 1, 0, 1, 1}, {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 1, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0},
    {1, 0, 0, 1, 0, 0, 0}, {1, 1, 0, 1, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0}};

// Scores are per mille: 875 becomes 0.875. Just the low 32 bits of the word count.
double Confidence(A2iARC_Word score) { return static_cast<uint32_t>(score) / 1000.0; }
// Keeps the low 32 bits and reads them as signed, so a pointer-sized word gives the same number on
// 32-bit and 64-bit builds.
int32_t Int(A2iARC_Word word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
const char* Text(A2iARC_Word word) { return reinterpret_cast<const char*>(word); }

// A product truncated toward zero, kept inside the 32-bit range.
int32_t Truncate(double value) {
  // The negated comparison also catches NaN, for which every ordering test is false; NaN becomes
  // 0. Without these two checks the cast below would be undefined for values out of range.
  if (!(value > -2147483648.0)) return value != value ? 0 : INT32_MIN;
  if (!(value < 2147483648.0)) return INT32_MAX;
  return static_cast<int32_t>(value);
}

// An array that the record points to, or none when the pointer is null or
// the count is not positive; counts above the limit are unusable output.
template <typename T>
int32_t Entries(const T* array, int32_t count, int32_t limit) {
  if (array == nullptr || count <= 0) return 0;
  if (count > limit) throw BaseException(ErrorId::kUnusableData, L"The engine output holds too many entries.");
  return count;
}

// Puts a line feed between the entries. An entry without text still gets its separator, so
// positions are kept: "A", null, "B" gives A, an empty line and B.
std::wstring JoinList(A2iARC_Word array, A2iARC_Word count) {
  const auto* entries = reinterpret_cast<const A2iARC_ListEntry*>(array);
  const int32_t n = Entries(entries, Int(count), kMaxListEntries);
  std::wstring text;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += L'\n';
    text += A2iACharToString(entries[i].text, entries[i].length);
  }
  return text;
}

// Joins with single spaces. These entries carry no length, so each text is read up to its zero.
std::wstring JoinWords(A2iARC_Word array, A2iARC_Word count) {
  const auto* entries = reinterpret_cast<const A2iARC_WordEntry*>(array);
  const int32_t n = Entries(entries, Int(count), kMaxListEntries);
  std::wstring text;
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) text += L' ';
    text += ZeroTerminatedToString(entries[i].text);
  }
  return text;
}

// Text and confidence of a field output by its value type.
void FieldValue(const _A2iARC_FieldOutput& field, bool checkReader, std::wstring& text, double& confidence) {
  const A2iARC_Word* w = field.words;
  // Layout of a counted text: address, length, score.
  const auto counted = [&] {
    text = A2iACharToString(Text(w[0]), Int(w[1]));
    confidence = Confidence(w[2]);
  };
  // Layout of a zero-terminated text: there is no length, so the score moves up to the second
  // word.
  const auto terminated = [&] {
    text = ZeroTerminatedToString(Text(w[0]));
    confidence = Confidence(w[1]);
  };
  switch (field.valueType) {
    case 1:
    case 8:
      text = AmountToString(static_cast<uint32_t>(w[0]));
      confidence = Confidence(w[1]);
      return;
    case 2: return counted();
    case 3:
      text = Int(w[0]) == 1 ? L"1" : L"0";
      confidence = Confidence(w[1]);
      return;
    case 4:
      text = Int(w[0]) == 1 ? L"Yes" : L"No";
      confidence = Confidence(w[1]);
      return;
    case 5: return terminated();
    case 6:
      text = ToDate(Int(w[0]), Int(w[1]), Int(w[2]));
      confidence = Confidence(w[3]);
      return;
    case 7:
      text = JoinList(w[0], w[1]);
      confidence = Confidence(w[2]);
      return;
    case 9:
      // A words value has its array and count in the last two words, behind the score in w2.
      text = JoinWords(w[3], w[4]);
      confidence = Confidence(w[2]);
      return;
    default: break;
  }
  // Reached by types outside 1 to 9. The CheckReader gives an empty text with confidence 0 for a
  // type it does not list, while the FieldReader branch below treats unlisted types as counted
  // texts.
  if (checkReader) {
    switch (field.valueType) {
      case 10:
      case 12:
      case 13: return counted();
      case 11: return terminated();
      default: text.clear(); confidence = 0.0; return;
    }
  }
  // FieldReader: 12 is zero-terminated, every other type a counted text.
  if (field.valueType == 12) return terminated();
  counted();
}

// One predefined result: its whole value as one character with the box.
void StoreOne(FieldResultMap& map, int32_t id, const std::wstring& text, uint32_t score, const _A2iARC_Box* box,
              float resolution, int pageIndex) {
  // chars is released on failure alone. On success its reference stays with the FieldResult, and
  // the result itself is handed to the map.
  XDocChars* chars = XDocChars::Create();
  FieldResult* result = nullptr;
  try {
    XDocChar* c = XDocChar::Create();
    c->SetConf(score / 1000.0);
    c->SetText(text);
    // Without a box the character keeps the position that XDocChar::Create gave it; the line-1
    // values of a cheque come this way.
    if (box != nullptr) {
      const PixelBox p = GetBoxCoordinates(*box, resolution);
      c->SetLeft(p.left);
      c->SetTop(p.top);
      c->SetWidth(p.width);
      c->SetHeight(p.height);
    }
    try {
      chars->AppendItem(c);
    } catch (...) {
      c->Release();
      throw;
    }
    // Gives back the reference from Create. The next line still reads c and relies on the
    // reference held by chars, so chars must not be released before it.
    c->Release();
    result = FieldResult::Create(c->GetText(), c->GetConf(), chars, pageIndex);
  } catch (...) {
    chars->Release();
    throw;
  }
  map.Put(id, result);
}

// For values with a box: the page index is taken from the box as well.
void StoreBoxed(FieldResultMap& map, int32_t id, const std::wstring& text, uint32_t score, const _A2iARC_Box& box,
                float resolution) {
  StoreOne(map, id, text, score, &box, resolution, box.pageIndex);
}

}  // namespace

// Pads to three digits so that a digit is left before the point: 5 becomes "005" and then "0.05",
// and 12345 becomes "123.45".
std::wstring AmountToString(uint32_t cents) {
  std::wstring text = std::to_wstring(cents);
  while (text.size() < 3) text.insert(text.begin(), L'0');
  text.insert(text.size() - 2, 1, L'.');
  return text;
}

// The inputs are day, month, year and the text is month first: 5, 3, 2004 gives "03-05-2004". A
// zero in any part means there is no date and gives an empty text.
std::wstring ToDate(int32_t first, int32_t second, int32_t third) {
  if (first == 0 || second == 0 || third == 0) return std::wstring();
  const auto two = [](int32_t n) { return (n < 10 ? L"0" : L"") + std::to_wstring(n); };
  return two(second) + L"-" + two(first) + L"-" + two(third);
}

std::wstring LongToString(uint32_t value) { return std::to_wstring(value); }

// n is an upper limit: the text ends at the first zero byte or after n bytes, whichever comes
// first. A text of "ABC" with n = 10 gives three characters, and a text without a closing zero is
// not read past n.
std::wstring A2iACharToString(const char* text, int32_t n) {
  if (text == nullptr || n <= 0) return std::wstring();
  const size_t length = strnlen(text, static_cast<size_t>(n));
  return tarn::platform::FromAnsi(std::string_view(text, length));
}

std::wstring ZeroTerminatedToString(const char* text) {
  if (text == nullptr) return std::wstring();
  return tarn::platform::FromAnsi(text);
}

// Scales the edges to pixels and turns right and bottom into width and height. With unit 4 at 200
// dpi, left 1.5 and right 2.0 give left 300 and width 100. Unknown units count as pixels.
PixelBox GetBoxCoordinates(const _A2iARC_Box& box, float resolution) {
  float f = 1.0f;
  switch (box.unit) {
    case 0:
    case 2: f = static_cast<float>(resolution / 25.4); break;
    case 1: f = static_cast<float>(resolution / 0.0254); break;
    case 4: f = resolution; break;
    default: f = 1.0f; break;
  }
  const double factor = f;
  PixelBox p;
  // Top and left are clamped to 0 first, because width and height are measured from the clamped
  // values. A box that starts left of the page thus loses the part outside it.
  p.top = std::max(0, Truncate(static_cast<double>(box.top) * factor));
  p.left = std::max(0, Truncate(static_cast<double>(box.left) * factor));
  // The subtraction is done in 64 bits so that it cannot overflow, and an edge that lies before
  // its start gives 0 instead of a negative size.
  p.width = std::max<int64_t>(0, int64_t(Truncate(static_cast<double>(box.right) * factor)) - p.left);
  p.height = std::max<int64_t>(0, int64_t(Truncate(static_cast<double>(box.bottom) * factor)) - p.top);
  return p;
}

// Returns a new block that the caller must free with delete[], one byte a pixel holding 0 or 1,
// with no padding between rows. GetRow is used for the source, so its row layout does not matter
// here.
uint8_t* ConvertImageToGrayScale(const Image& image) {
  const size_t width = image.GetImageWidth();
  const size_t height = image.GetImageHeight();
  // An empty image still gets one byte, so the result is a real address. The nothrow form lets a
  // failed allocation be reported as a BaseException.
  uint8_t* bytes = new (std::nothrow) uint8_t[width * height == 0 ? 1 : width * height];
  if (bytes == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  std::memset(bytes, 0, width * height);
  // An image without pixel data gives a block of zeros in its full size.
  if (image.GetData() == nullptr) return bytes;
  if (image.IsBinary()) {
    // Eight pixels a byte, most significant bit first; a set bit is black.
    static constexpr auto kSpread = [] {
      std::array<std::array<uint8_t, 8>, 256> table{};
      for (int b = 0; b < 256; ++b)
        for (int i = 0; i < 8; ++i) table[b][i] = static_cast<uint8_t>((b >> (7 - i)) & 1);
      return table;
    }();
    for (size_t y = 0; y < height; ++y) {
      const unsigned char* row = image.GetRow(static_cast<uint32_t>(y));
      uint8_t* out = bytes + y * width;
      // Whole bytes are copied eight pixels at a time and the rest one by one, so nothing is
      // written past the row. A width of 12 takes one whole byte and then the top four bits of the
      // next.
      const size_t whole = width / 8;
      for (size_t i = 0; i < whole; ++i) std::memcpy(out + i * 8, kSpread[row[i]].data(), 8);
      for (size_t x = whole * 8; x < width; ++x) out[x] = kSpread[row[x / 8]][x % 8];
    }
    return bytes;
  }
  const size_t samples = image.IsColor() ? 3 : 1;
  for (size_t y = 0; y < height; ++y) {
    const unsigned char* row = image.GetRow(static_cast<uint32_t>(y));
    uint8_t* out = bytes + y * width;
    for (size_t x = 0; x < width; ++x) {
      const unsigned char* p = row + x * samples;
      // A pixel becomes 1 as soon as one of its samples is not zero; black in all samples gives 0.
      out[x] = (p[0] | (samples == 3 ? (p[1] | p[2]) : 0)) != 0 ? 1 : 0;
    }
  }
  return bytes;
}

// Reads the country from the record itself and does nothing unless countrySwitchesOn is 1.
// Switches are set but not cleared, so those the document had on stay on. Country 9, for example,
// turns on switches 1, 4, 6 and 7.
void ApplyCountrySwitches(check_reader::_A2iARC_Input& input) {
  if (input.countrySwitchesOn != 1) return;
  // A number outside the table falls back to row 0, which sets nothing.
  const int32_t number = input.country >= 0 && input.country <= 25 ? input.country : 0;
  // The record does not declare the switches in numerical order, so this array maps the table
  // columns to them.
  int32_t* const fields[7] = {&input.switch1, &input.switch2, &input.switch3, &input.switch4,
                              &input.switch5, &input.switch6, &input.switch7};
  for (int i = 0; i < 7; ++i)
    if (kCountrySwitches[number][i] != 0) *fields[i] = 1;
}

// Builds a character list that matches text position by position, or returns null when the
// engine's characters do not fit the text. The caller owns the list. The text is changed as well:
// underscores become spaces, even when the result is null.
XDocChars* GenerateDetailedCharactersForOutput(const _A2iARC_FieldOutput& field, std::wstring& text,
                                               double /*confidence*/, float resolution) {
  for (wchar_t& c : text)
    if (c == L'_') c = L' ';
  // The engine's records are matched against the text without its spaces; the spaces are put back
  // further down.
  std::wstring compact;
  for (wchar_t c : text)
    if (c != L' ') compact += c;
  if (Entries(field.characterSets, field.characterSetCount, kMaxCharacterSets) == 0) return nullptr;
  // Further sets are not looked at.
  const A2iARC_CharacterSet& set = field.characterSets[0];
  const int32_t count = Entries(set.characters, set.count, kMaxCharacters);
  // One record must stand for one character, since both are walked with the same index below.
  if (static_cast<size_t>(count) != compact.size()) return nullptr;
  std::wstring joined;
  for (int32_t j = 0; j < count; ++j) joined += ZeroTerminatedToString(set.characters[j].text);
  if (TarnStrICmp(joined, compact) != 0) return nullptr;

  XDocChars* chars = XDocChars::Create();
  try {
    // These collect the highest top and the lowest bottom of the line, from which the spaces get
    // their height. Characters from 10 to 30 and from 12 to 34 give spaces a top of 10 and a
    // height of 24.
    int32_t minTop = INT32_MAX;
    int32_t maxBottom = -1;
    // A negative position appends, any other inserts there. The local reference is released either
    // way, which leaves the item to the list.
    const auto append = [&](XDocChar* c, int32_t at) {
      try {
        if (at < 0) chars->AppendItem(c); else chars->InsertItem(at, c);
      } catch (...) {
        c->Release();
        throw;
      }
      c->Release();
    };
    for (int32_t j = 0; j < count; ++j) {
      const A2iARC_Character& record = set.characters[j];
      XDocChar* c = XDocChar::Create();
      // Taken from the text and not from the record, so the list spells exactly what text says.
      c->SetText(std::wstring(1, compact[static_cast<size_t>(j)]));
      c->SetConf(record.score / 1000.0);
      const PixelBox p = GetBoxCoordinates(record.box, resolution);
      c->SetLeft(p.left);
      c->SetTop(p.top);
      c->SetWidth(p.width);
      c->SetHeight(p.height);
      minTop = std::min(minTop, p.top);
      maxBottom = std::max<int32_t>(maxBottom, int32_t(std::min<int64_t>(INT32_MAX, int64_t(p.top) + p.height)));
      append(c, -1);
    }
    // A text of spaces only has no character to take the line from.
    if (count == 0) minTop = maxBottom = 0;
    // Going upwards keeps the index valid in both: when position k is reached, the earlier spaces
    // are already in the list, so k is also the place to insert. In "AB CD" the space at 2 goes
    // between B and C.
    for (size_t k = 0; k < text.size(); ++k) {
      if (text[k] != L' ') continue;
      XDocChar* space = XDocChar::Create();
      space->SetText(L" ");
      space->SetConf(chars->GetConfAvg());
      space->SetTop(minTop);
      space->SetHeight(maxBottom - minTop);
      space->SetLeft(0);
      space->SetWidth(0);
      const int32_t at = static_cast<int32_t>(k);
      // Only a space between two items gets a horizontal position; at the start or end of the text
      // it keeps left and width 0.
      if (at >= 1 && at < static_cast<int32_t>(chars->GetCount())) {
        const XDocChar* before = chars->GetItem(at - 1);
        const XDocChar* after = chars->GetItem(at);
        // One pixel is left free on both sides: after a character at 10 with width 8 and before
        // one at 30, the space starts at 19 and is 10 wide.
        const int32_t left = before->GetLeft() + before->GetWidth() + 1;
        space->SetLeft(left);
        space->SetWidth(after->GetLeft() - left - 1);
      }
      append(space, at);
    }
  } catch (...) {
    chars->Release();
    throw;
  }
  return chars;
}

// Adds one entry to each of the three vectors, even for a field without a value, so that one index
// means the same field in all of them.
void AddFieldResultToOutput(const _A2iARC_FieldOutput& field, bool checkReader, float resolution, Results& out) {
  std::wstring text;
  double confidence = 0.0;
  if (field.valueStatus != kValueStatusNone) FieldValue(field, checkReader, text, confidence);
  // Must come before the text is stored, because it replaces the underscores in it. The list may
  // be null, which is stored as such.
  XDocChars* chars = GenerateDetailedCharactersForOutput(field, text, confidence, resolution);
  try {
    // The list goes in first: once it is in the vector it is no longer this function's to release,
    // so a failure in the pushes below needs no clean-up here.
    out.characters.push_back(chars);
  } catch (...) {
    if (chars != nullptr) chars->Release();
    throw;
  }
  out.confidences.push_back(confidence);
  out.texts.push_back(text);
}

// The output type says which member of the union is valid, so no other may be read. A cheque adds
// its fields to out and then replaces the predefined results; a deposit ticket replaces the
// predefined results and adds nothing to out.
void ParseCheckReaderOutput(const check_reader::_A2iARC_Output& output, float resolution, Results& out,
                            FieldResultMap& predefined) {
  switch (output.outputType) {
    case kOutputFields: {
      const int32_t n = Entries(output.fields, output.fieldCount, kMaxFieldOutputs);
      for (int32_t i = 0; i < n; ++i) AddFieldResultToOutput(output.fields[i], true, resolution, out);
      CheckResult(output.check, resolution, predefined);
      return;
    }
    case kOutputDepositTicket:
      DepositTicketResult(output.depositTicket, resolution, predefined);
      return;
    default:
      throw ZoneRecognizerExceptionA2iA(ZoneRecognizerExceptionA2iA::kDocumentTypeNotSupported);
  }
}

// A list and a single field share the same storage in the record, so the type must be checked
// before either is read.
void ParseFieldReaderOutput(const field_reader::_A2iARC_Output& output, float resolution, Results& out) {
  switch (output.outputType) {
    case kOutputFields: {
      const int32_t n = Entries(output.list.fields, output.list.fieldCount, kMaxFieldOutputs);
      for (int32_t i = 0; i < n; ++i) AddFieldResultToOutput(output.list.fields[i], false, resolution, out);
      return;
    }
    case kOutputSingleField:
      AddFieldResultToOutput(output.single, false, resolution, out);
      return;
    default:
      throw ZoneRecognizerExceptionA2iA(ZoneRecognizerExceptionA2iA::kDocumentTypeNotSupported);
  }
}

// Replaces the results of the previous document. Amount and signature are stored for every cheque;
// the other values are stored if the engine found them, so a lookup of a missing one gives null.
void CheckResult(const _A2iARC_CheckOutput& check, float resolution, FieldResultMap& predefined) {
  namespace P = A2iAPredefinedField;
  predefined.Clear();
  StoreBoxed(predefined, P::kCheckAmount, AmountToString(check.amount), check.amountScore, check.amountBox,
             resolution);
  // The record has no score for the currency, so the score of the amount serves for both. A number
  // without a code is skipped.
  if (check.currency != 0 && CurrencyCode(check.currency)[0] != L'\0')
    StoreBoxed(predefined, P::kCheckCurrency, CurrencyCode(check.currency), check.amountScore, check.currencyBox,
               resolution);
  if (check.dateDay != 0 && check.dateMonth != 0 && check.dateYear != 0)
    StoreBoxed(predefined, P::kCheckDate, ToDate(check.dateDay, check.dateMonth, check.dateYear), check.dateScore,
               check.dateBox, resolution);
  if (check.payeeName != nullptr && check.payeeName[0] != '\0')
    StoreBoxed(predefined, P::kCheckPayeeName, ZeroTerminatedToString(check.payeeName), check.payeeScore,
               check.payeeBox, resolution);
  if (check.number != nullptr && check.number[0] != '\0')
    StoreBoxed(predefined, P::kCheckNumber, A2iACharToString(check.number, check.numberLength), check.numberScore,
               check.numberBox, resolution);
  if (check.codeline != nullptr && check.codeline[0] != '\0')
    StoreBoxed(predefined, P::kCheckCodeline, A2iACharToString(check.codeline, check.codelineLength),
               check.codelineScore, check.codelineBox, resolution);
  if (check.memo != nullptr && check.memo[0] != '\0')
    StoreBoxed(predefined, P::kCheckMemoline, ZeroTerminatedToString(check.memo), check.memoScore, check.memoBox,
               resolution);
  // The value 1 alone counts as a signature; any other number is stored as "0".
  StoreBoxed(predefined, P::kCheckSignature, check.signature == 1 ? L"1" : L"0", check.signatureScore,
             check.signatureBox, resolution);
  for (int32_t k = 0; k < 12; ++k) {
    const _A2iARC_CharactersScore& line = check.line1[k].value;
    if (line.text == nullptr || line.text[0] == '\0') continue;
    // The id follows the position in the record, so an empty line leaves a gap and the later ones
    // keep their ids. These values have no box and are stored for page 0.
    StoreOne(predefined, P::kCheckLine1First + k, A2iACharToString(line.text, line.length), line.score, nullptr,
             resolution, 0);
  }
}

// Clears the map as CheckResult does, so values of an earlier cheque do not remain next to those
// of the ticket.
void DepositTicketResult(const _A2iARC_DepositTicketOutput& ticket, float resolution, FieldResultMap& predefined) {
  namespace P = A2iAPredefinedField;
  predefined.Clear();
  StoreBoxed(predefined, P::kDepositAmount, AmountToString(ticket.amount), ticket.amountScore, ticket.amountBox,
             resolution);
  if (ticket.currency != 0 && CurrencyCode(ticket.currency)[0] != L'\0')
    StoreBoxed(predefined, P::kDepositCurrency, CurrencyCode(ticket.currency), ticket.amountScore,
               ticket.currencyBox, resolution);
}

// Gives an empty text, not null, for a number outside the table, so callers may test the first
// character directly. Number 3 gives "EUR".
const wchar_t* CurrencyCode(int32_t number) {
  return number >= 0 && number < kCurrencyCount ? kCurrencies[number] : L"";
}

}  // namespace Tarn::a2ia_detail
