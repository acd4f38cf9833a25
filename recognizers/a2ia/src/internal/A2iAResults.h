// The pieces of an A2iA recognition that are pure functions of their input:
// value formatting, box conversion, the pixel bytes of a page image, the
// CheckReader country switches, and the parsing of the engine output records
// into texts, confidences, characters and predefined results.
//
// The parsers trust nothing of an output record beyond its own storage:
// a negative count or a null array gives no entries, counts above the
// engine's limits are refused as unusable output (BaseException 3), and a
// counted text is read only up to its stated length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/FieldResult.h"
#include "tarn/a2ia/A2iARC.h"

namespace Tarn {

class Image;
class XDocChars;

namespace a2ia_detail {

using namespace tarn::a2ia;

// Limits of one engine output, far above what a document table can ask
// for: field outputs, character sets, characters of a set, list entries.
inline constexpr int32_t kMaxFieldOutputs = 10000;
inline constexpr int32_t kMaxCharacterSets = 1000;
inline constexpr int32_t kMaxCharacters = 100000;
inline constexpr int32_t kMaxListEntries = 100000;

struct Results {
  std::vector<std::wstring>& texts;
  std::vector<double>& confidences;
  std::vector<XDocChars*>& characters;
};

// "0.00" style amount text of a number of cents.
std::wstring AmountToString(uint32_t cents);
// Second "-" first "-" third, each with two digits at least; empty when any is 0.
std::wstring ToDate(int32_t first, int32_t second, int32_t third);
std::wstring LongToString(uint32_t value);
// The first n bytes (up to a zero byte) as Windows-1252 text; n <= 0 gives "".
std::wstring A2iACharToString(const char* text, int32_t n);
// A zero-terminated 8-bit text; null gives "".
std::wstring ZeroTerminatedToString(const char* text);

struct PixelBox {
  int32_t left = 0, top = 0, width = 0, height = 0;
};
// Pixels of a box at a resolution: the factor by unit code (0 and 2
// resolution/25.4, 1 resolution/0.0254, 3 one, 4 resolution; other codes one)
// held in single precision, each product formed in double precision and
// truncated toward zero; negative values become 0.
PixelBox GetBoxCoordinates(const _A2iARC_Box& box, float resolution);

// width x height bytes, row after row: 0 where the pixel is 0, 1 elsewhere.
// BaseException 5 when the block cannot be allocated.
uint8_t* ConvertImageToGrayScale(const Image& image);

// Sets the switches of the country row (0-25; another number selects row 0).
void ApplyCountrySwitches(check_reader::_A2iARC_Input& input);

// Characters matched to a field text (which gets "_" replaced by " "), or
// null when the first character set does not match the text.
XDocChars* GenerateDetailedCharactersForOutput(const _A2iARC_FieldOutput& field, std::wstring& text,
                                               double confidence, float resolution);
// Appends the text, confidence and characters of one field output.
void AddFieldResultToOutput(const _A2iARC_FieldOutput& field, bool checkReader, float resolution, Results& out);

// The output parsers; 3006 for an output type the engine does not handle.
void ParseCheckReaderOutput(const check_reader::_A2iARC_Output& output, float resolution, Results& out,
                            FieldResultMap& predefined);
void ParseFieldReaderOutput(const field_reader::_A2iARC_Output& output, float resolution, Results& out);

// The predefined results of a cheque and of a deposit ticket (the map is
// cleared first).
void CheckResult(const _A2iARC_CheckOutput& check, float resolution, FieldResultMap& predefined);
void DepositTicketResult(const _A2iARC_DepositTicketOutput& ticket, float resolution, FieldResultMap& predefined);

// The ISO code of an engine currency number; empty for 0 and for numbers
// outside the table (0-22).
const wchar_t* CurrencyCode(int32_t number);
inline constexpr int32_t kCurrencyCount = 23;

}  // namespace a2ia_detail
}  // namespace Tarn
