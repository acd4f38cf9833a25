// The invoice header locator's definition stream. Values are raw bytes,
// least significant first: 32-bit integers (versions, unsigned counts,
// GeoIDs), 64-bit IEEE doubles, one-byte flags, and strings as a 32-bit byte
// count (2 x characters + 2) followed by UTF-16 units and a zero unit. The
// result-field names alone go through StreamHelper.
//
// Version 11 (what Save writes): version; AmountFormatterName,
// DateFormatterName, AmountsLocatorName, OrderNumbersLocatorName,
// InvoiceNumbersLocatorName, DatesLocatorName; the 72-byte setting block
//   0 four keyword counts (lists 0..3), 16 tax count, 20 currency count,
//   24 SortAmountsByPage, 25 MultipleTaxRates, 26..31 reserved (written 0),
//   32 the four thresholds (amounts, dates, order numbers, invoice numbers),
//   64 the four active flags (same order), 68 GeoID count;
// the keywords of lists 0..3 (text, weight, dictionary); the tax rates in
// percent; the currencies (abbreviation, result); the GeoIDs; the 13 result
// field names.
//
// Older versions, as Load reads them (what a version lacks keeps its value):
//   1   AmountsLocatorName, InvoiceNumbersLocatorName, DatesLocatorName;
//       16-byte block (keyword counts); keywords without dictionary
//   2   + tax count in a 20-byte block, taxes after the keywords
//   3   + currency count (24 bytes), currencies after the taxes
//   4   28 bytes: + SortAmountsByPage
//   5   header adds OrderNumbersLocatorName after the amounts name
//   6   + MultipleTaxRates at 25
//   7   keywords carry their dictionary
//   8   header starts with the two formatter names
//   9   72-byte block (its GeoID count is ignored)
//   10  GeoIDs after the currencies, each kept only when the project has
//       that country setting
//   11  + the result field names
// Versions below 9 set all thresholds to -1.0; versions below 11 take the
// old field names; versions 10 and 11 drop the own tax rates they carry.
//
// Reading is bounded: a string's byte count (unsigned) above 1024 throws
// BaseException 17; a count of records larger than the stream still holds
// throws FileIOException 2004 before anything is allocated. Save refuses
// (BaseException 17) a text that Load would refuse, so every definition it
// writes loads again.
#include <cstring>
#include <istream>
#include <ostream>

#include "tarn/CountrySetting.h"
#include "tarn/Exceptions.h"
#include "tarn/InvoiceHeaderLocator.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/Project.h"
#include "tarn/StreamHelper.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

constexpr uint32_t kMaxStringBytes = 1024;
constexpr int32_t kWriteFailed = 2001;
constexpr int32_t kReadFailed = 2004;
constexpr size_t kBlockSize = 72;

const wchar_t* const kOldFieldNames[InvoiceHeaderLocator::kSubFieldCount] = {
    L"Order Number", L"Order Date", L"Invoice Number", L"Invoice Date", L"Brutto", L"Netto1", L"Tax1",
    L"TaxRate1",     L"Netto0",     L"Netto2",         L"Tax2",         L"TaxRate2", L"Currency"};

void PutU32(std::ostream* s, uint32_t v) {
  char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
  s->write(b, 4);
}

void PutDouble(std::ostream* s, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  char b[8];
  for (int i = 0; i < 8; ++i) b[i] = char((bits >> (8 * i)) & 0xFF);
  s->write(b, 8);
}

void PutString(std::ostream* s, const std::wstring& text) {
  std::string bytes = tarn::platform::ToUtf16Le(text);
  bytes.append(2, '\0');
  if (bytes.size() > kMaxStringBytes) throw BaseException(17, L"The text is too long for the definition: " + text.substr(0, 32));
  PutU32(s, uint32_t(bytes.size()));
  s->write(bytes.data(), std::streamsize(bytes.size()));
}

uint32_t U32At(const unsigned char* b) { return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24; }

double DoubleAt(const unsigned char* b) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

// Raw reads: a short read leaves the stream failed and the value zero; the
// caller tests the stream where the format says.
uint32_t GetU32(std::istream* s) {
  unsigned char b[4] = {};
  s->read(reinterpret_cast<char*>(b), 4);
  return s->gcount() == 4 ? U32At(b) : 0;
}

double GetDouble(std::istream* s) {
  unsigned char b[8] = {};
  s->read(reinterpret_cast<char*>(b), 8);
  return s->gcount() == 8 ? DoubleAt(b) : 0.0;
}

std::wstring GetString(std::istream* s) {
  uint32_t count = GetU32(s);
  if (count > kMaxStringBytes) throw BaseException(17);
  char buffer[kMaxStringBytes] = {};
  s->read(buffer, count);
  size_t got = size_t(s->gcount());
  size_t units = 0;
  while (units * 2 + 1 < got && (buffer[units * 2] != 0 || buffer[units * 2 + 1] != 0)) ++units;
  return tarn::platform::FromUtf16Le(buffer, units * 2);
}

void Check(std::ostream* s) {
  if (s->fail()) throw FileIOException(kWriteFailed, L"");
}

void Check(std::istream* s) {
  if (s->fail()) throw FileIOException(kReadFailed, L"");
}

// A count of records of at least `minimumBytes` each that must still fit.
void CheckCount(std::istream* s, uint64_t count, uint64_t minimumBytes) {
  if (!detail::CountFits(s, count, minimumBytes)) throw FileIOException(kReadFailed, L"");
}

}  // namespace

bool InvoiceHeaderLocator::Save(std::ostream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  // Versions 10 and 11 carry tax rates only as GeoIDs: own rates would be
  // lost, so they move into a country setting of the project first.
  if (!m_taxes.empty() && GetProject() != nullptr) UpgradeTaxtToCountrySetting();
  PutU32(stream, uint32_t(kVersion));
  Check(stream);
  for (const std::wstring* s : {&m_amountFormatterName, &m_dateFormatterName, &m_amountsLocatorName,
                                &m_orderNumbersLocatorName, &m_invoiceNumbersLocatorName, &m_datesLocatorName})
    PutString(stream, *s);
  unsigned char block[kBlockSize] = {};
  auto put32 = [&block](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + size_t(i)] = (v >> (8 * i)) & 0xFF;
  };
  auto putDouble = [&block](size_t at, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) block[at + size_t(i)] = (bits >> (8 * i)) & 0xFF;
  };
  for (size_t l = 0; l < 4; ++l) put32(4 * l, m_keywords[l]->Count());
  put32(16, uint32_t(m_taxes.size()));
  put32(20, uint32_t(m_currencies.size()));
  block[24] = m_sortAmountsByPage;
  block[25] = m_multipleTaxRates;
  putDouble(32, m_amountsThreshold);
  putDouble(40, m_datesThreshold);
  putDouble(48, m_orderNumbersThreshold);
  putDouble(56, m_invoiceNumbersThreshold);
  block[64] = m_amountsActive;
  block[65] = m_datesActive;
  block[66] = m_orderNumbersActive;
  block[67] = m_invoiceNumbersActive;
  put32(68, uint32_t(m_geoIds.size()));
  stream->write(reinterpret_cast<const char*>(block), kBlockSize);
  Check(stream);
  for (KeywordList* list : m_keywords)
    for (unsigned int i = 0; i < list->Count(); ++i) {
      InvHeaderLocKeyword* k = list->GetKeyword(i);
      PutString(stream, k->GetKeyword());
      PutDouble(stream, k->GetWeight());
      PutString(stream, k->GetDictionary());
    }
  for (double t : m_taxes) PutDouble(stream, t);
  for (Currency* c : m_currencies) {
    PutString(stream, c->GetAbbreviation());
    PutString(stream, c->GetResult());
  }
  for (int32_t id : m_geoIds) PutU32(stream, uint32_t(id));
  Check(stream);
  for (const std::wstring& name : m_fieldNames) StreamHelper::WriteString(stream, name);
  return true;
}

bool InvoiceHeaderLocator::Load(std::istream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  const int32_t version = int32_t(GetU32(stream));
  Check(stream);
  if (version < 1 || version > kVersion) throw LocatorException(305, L"Invoice Header Locator");
  if (version >= 8) {
    m_amountFormatterName = GetString(stream);
    m_dateFormatterName = GetString(stream);
  }
  m_amountsLocatorName = GetString(stream);
  if (version >= 5) m_orderNumbersLocatorName = GetString(stream);
  m_invoiceNumbersLocatorName = GetString(stream);
  m_datesLocatorName = GetString(stream);

  size_t blockSize = version >= 9 ? 72 : version >= 4 ? 28 : version == 3 ? 24 : version == 2 ? 20 : 16;
  unsigned char block[kBlockSize] = {};
  stream->read(reinterpret_cast<char*>(block), std::streamsize(blockSize));
  Check(stream);
  uint32_t keywordCounts[4];
  for (size_t l = 0; l < 4; ++l) keywordCounts[l] = U32At(block + 4 * l);
  const uint32_t taxCount = version >= 2 ? U32At(block + 16) : 0;
  const uint32_t currencyCount = version >= 3 ? U32At(block + 20) : 0;
  const uint32_t geoIdCount = version >= 10 ? U32At(block + 68) : 0;

  const uint64_t keywordBytes = version >= 7 ? 16 : 12;  // two empty strings' counts or one, and a weight
  for (size_t l = 0; l < 4; ++l) {
    CheckCount(stream, keywordCounts[l], keywordBytes);
    for (uint32_t i = 0; i < keywordCounts[l]; ++i) {
      std::wstring text = GetString(stream);
      double weight = GetDouble(stream);
      std::wstring dictionary = version >= 7 ? GetString(stream) : std::wstring();
      Check(stream);
      InvHeaderLocKeyword* k = InvHeaderLocKeyword::Create(text);
      k->SetWeight(weight);
      k->SetDictionary(dictionary);
      m_keywords[l]->Add(k);
      k->Release();
    }
  }
  CheckCount(stream, taxCount, 8);
  for (uint32_t i = 0; i < taxCount; ++i) {
    double t = GetDouble(stream);
    Check(stream);
    m_taxes.push_back(t);
  }
  CheckCount(stream, currencyCount, 8);
  for (uint32_t i = 0; i < currencyCount; ++i) {
    std::wstring abbreviation = GetString(stream);
    std::wstring result = GetString(stream);
    Check(stream);
    AddCurrency(abbreviation, result);
  }
  if (version >= 4) m_sortAmountsByPage = block[24] != 0;
  if (version >= 6) m_multipleTaxRates = block[25] != 0;
  if (version >= 9) {
    m_amountsThreshold = DoubleAt(block + 32);
    m_datesThreshold = DoubleAt(block + 40);
    m_orderNumbersThreshold = DoubleAt(block + 48);
    m_invoiceNumbersThreshold = DoubleAt(block + 56);
    m_amountsActive = block[64] != 0;
    m_datesActive = block[65] != 0;
    m_orderNumbersActive = block[66] != 0;
    m_invoiceNumbersActive = block[67] != 0;
  }
  CheckCount(stream, geoIdCount, 4);
  for (uint32_t i = 0; i < geoIdCount; ++i) {
    int32_t id = int32_t(GetU32(stream));
    Check(stream);
    if (GetProject() != nullptr && GetProject()->CountrySettingExists(id) && !GeoIDExists(id)) m_geoIds.push_back(id);
  }
  if (version < 9) {
    m_amountsThreshold = m_datesThreshold = m_orderNumbersThreshold = m_invoiceNumbersThreshold = -1.0;
  }
  if (version < 11) {
    m_fieldNames.assign(std::begin(kOldFieldNames), std::end(kOldFieldNames));
  } else {
    std::vector<std::wstring> names(kSubFieldCount);
    for (std::wstring& name : names) name = StreamHelper::ReadString(stream);
    m_fieldNames = std::move(names);
  }
  if (version >= 10) ClearTaxes();
  Check(stream);
  return true;
}

}  // namespace Tarn
