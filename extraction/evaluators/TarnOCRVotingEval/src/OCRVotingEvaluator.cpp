// The OCR voting evaluator's definition: its six parallel record lists,
// set-up, input queries, validation, commands and its raw stream (see
// OCRVotingEvaluator.h). Voting is in OCRVotingLocate.cpp.
#include "tarn/OCRVotingEvaluator.h"

#include <istream>
#include <new>
#include <ostream>

#include "internal/OCRVotingStrings.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/LocatorDef.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/StreamHelper.h"
#include "tarn/StringUtils.h"
#include "tarn/evaluators/EvaluatorSupport.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace {

namespace Text = detail::OCRVotingText;
// Room for the longest string Save writes: 511 units of two bytes and the zero unit make 2 x 511 +
// 2 = 1024.
constexpr uint32_t kMaxStringBytes = 1024;

[[noreturn]] void StreamRefused() { throw LocatorException(305, detail::kOCRVotingStreamError); }

// The stream's values have the bytes of StreamHelper's long, double and
// string; a read that fails refuses the stream.
template <class Read>
auto ReadOrRefuse(Read read) {
  // Just FileIOException is turned into the refusal; an exception of another type passes through
  // unchanged.
  try {
    return read();
  } catch (const FileIOException&) {
    StreamRefused();
  }
}

uint32_t ReadU32(std::istream* stream) {
  // The cast keeps the bits, so a stored -1 becomes 4294967295 and, when used as a count, is put
  // to the size check in ReadCount.
  return ReadOrRefuse([stream] { return static_cast<uint32_t>(StreamHelper::ReadLong(stream)); });
}

double ReadDouble(std::istream* stream) {
  return ReadOrRefuse([stream] { return StreamHelper::ReadDouble(stream); });
}

// `minimumBytes` is the smallest space one entry takes. The count is checked against the stream
// before a list grows, so a damaged count is refused without first allocating for it.
uint32_t ReadCount(std::istream* stream, uint64_t minimumBytes) {
  const uint32_t count = ReadU32(stream);
  if (!detail::CountFits(stream, count, minimumBytes)) StreamRefused();
  return count;
}

std::wstring ReadString(std::istream* stream) {
  const uint32_t byteCount = ReadU32(stream);
  // Must come before the read, because the byte count is what limits how much goes into the fixed
  // buffer.
  if (byteCount > kMaxStringBytes) throw BaseException(ErrorId::kNotSupported);
  char buffer[kMaxStringBytes + 4] = {};
  stream->read(buffer, byteCount);
  // A stream that ends inside the string delivers fewer bytes than announced and is refused, not
  // shortened.
  if (static_cast<uint32_t>(stream->gcount()) != byteCount) StreamRefused();
  // Counts whole units up to the first zero unit or the end of the bytes. "AB" has a byte count of
  // 6: units 0 and 1 are not zero, unit 2 is, so 2 units or 4 bytes are converted. A byte count of
  // 0 gives an empty string, and an odd last byte is left out.
  size_t units = 0;
  while (2 * units + 1 < byteCount && (buffer[2 * units] != 0 || buffer[2 * units + 1] != 0)) ++units;
  return tarn::platform::FromUtf16Le(buffer, 2 * units);
}

void ReadStrings(std::istream* stream, std::vector<std::wstring>& list) {
  list.clear();
  // An empty string as Save writes it takes 6 bytes, the byte count and the zero unit.
  const uint32_t count = ReadCount(stream, 4 + 2);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadString(stream));
}

void ReadDoubles(std::istream* stream, std::vector<double>& list) {
  list.clear();
  const uint32_t count = ReadCount(stream, 8);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadDouble(stream));
}

// The locator and sub-field parts of an input entry.
void Parts(const std::wstring& entry, std::wstring& locator, std::wstring& subName) {
  SplitLocatorName(entry, locator, subName);
}

}  // namespace

OCRVotingEvaluator::OCRVotingEvaluator() {
  GetDisplayName();
  GetDescription();
}

OCRVotingEvaluator::~OCRVotingEvaluator() = default;

OCRVotingEvaluator* OCRVotingEvaluator::Create() { return detail::Counted(new (std::nothrow) OCRVotingEvaluator()); }

eExtractionFieldType OCRVotingEvaluator::GetRequiredFieldType() { return static_cast<eExtractionFieldType>(1); }

// Sub-field i gets the name of record i, the same index Locate gives its results, so the order
// must not change. Clearing first removes names from an earlier definition.
void OCRVotingEvaluator::SetupLocatorDef(LocatorDef* locatorDef) {
  locatorDef->SetFieldType(static_cast<eExtractionFieldType>(2));
  locatorDef->ClearSubFields();
  locatorDef->SetSubFieldCount(static_cast<unsigned int>(m_names.size()));
  for (size_t i = 0; i < m_names.size(); ++i) locatorDef->SetSubFieldName(static_cast<unsigned int>(i), m_names[i]);
}

// The lists are set by separate calls and can differ in length in between. Locate asks here before
// it reads across them and adds no alternative when they differ.
bool OCRVotingEvaluator::ListsAligned() const {
  const size_t n = m_firstInputs.size();
  return m_names.size() == n && m_secondInputs.size() == n && m_minConf1.size() == n && m_minConf2.size() == n &&
         m_types.size() == n;
}

// Definition access -------------------------------------------------------------------

void OCRVotingEvaluator::SetVotingLocators(const std::vector<std::wstring>& firstInputs,
                                           const std::vector<std::wstring>& secondInputs,
                                           const std::vector<std::wstring>& names) {
  // Confidences and types are not resized here. After a change in the number of records their
  // setters have to be called too, or ListsAligned stays false.
  m_firstInputs = firstInputs;
  m_secondInputs = secondInputs;
  m_names = names;
}

// Appends to the caller's vectors and does not clear them, as do the three getters below. Passing
// the same vectors twice collects the entries twice.
void OCRVotingEvaluator::GetVotingLocators(std::vector<std::wstring>& firstInputs,
                                           std::vector<std::wstring>& secondInputs,
                                           std::vector<std::wstring>& names) const {
  firstInputs.insert(firstInputs.end(), m_firstInputs.begin(), m_firstInputs.end());
  secondInputs.insert(secondInputs.end(), m_secondInputs.begin(), m_secondInputs.end());
  names.insert(names.end(), m_names.begin(), m_names.end());
}

void OCRVotingEvaluator::GetMinConfidenceForLocators1(std::vector<double>& values) const {
  values.insert(values.end(), m_minConf1.begin(), m_minConf1.end());
}

void OCRVotingEvaluator::GetMinConfidenceForLocators2(std::vector<double>& values) const {
  values.insert(values.end(), m_minConf2.begin(), m_minConf2.end());
}

void OCRVotingEvaluator::GetEvaluationType(std::vector<EvaluationType>& values) const {
  values.insert(values.end(), m_types.begin(), m_types.end());
}

// Input locators ------------------------------------------------------------------------

void OCRVotingEvaluator::GetInputLocatorName(int32_t index, std::wstring& first, std::wstring& second) const {
  // The first inputs define how many records there are. A second list that is too short yields an
  // empty name for the record, not an error.
  const int32_t records = static_cast<int32_t>(m_firstInputs.size());
  if (index < 0 || index >= records) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, records);
  first = m_firstInputs[static_cast<size_t>(index)];
  second = static_cast<size_t>(index) < m_secondInputs.size() ? m_secondInputs[static_cast<size_t>(index)]
                                                               : std::wstring();
}

int32_t OCRVotingEvaluator::GetInputLocatorCount(int32_t index) {
  std::wstring first;
  std::wstring second;
  GetInputLocatorName(index, first, second);
  // Counts the inputs that are set, so the result is 0, 1 or 2; these are the values of n that
  // GetInputLocator accepts, counted from 0.
  return (first.empty() ? 0 : 1) + (second.empty() ? 0 : 1);
}

// `n` numbers the inputs that are set, not the two lists. With an empty first input and "B.Sum" as
// the second, n = 0 returns "B" and puts "Sum" in subName, while n = 1 throws.
std::wstring OCRVotingEvaluator::GetInputLocator(int32_t index, int32_t n, std::wstring& subName) {
  if (n < 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 0);
  std::wstring first;
  std::wstring second;
  GetInputLocatorName(index, first, second);
  const std::wstring* selected = nullptr;
  if (!first.empty() && !second.empty()) {
    if (n > 1) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 1);
    selected = n == 0 ? &first : &second;
  } else if (!first.empty() || !second.empty()) {
    if (n != 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 0);
    selected = first.empty() ? &second : &first;
  } else {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, n, 0);
  }
  std::wstring locator;
  Parts(*selected, locator, subName);
  return locator;
}

// Validation, character information, commands --------------------------------------------

bool OCRVotingEvaluator::ValidateDefinition(std::wstring& message, eWarningType& /*level*/) {
  ClassNode* node = detail::EvaluatorClass(*this);
  for (const std::wstring& entry : m_firstInputs) {
    std::wstring locator;
    std::wstring subName;
    Parts(entry, locator, subName);
    // An entry without a locator counts as not set up yet and is passed over.
    if (locator.empty()) continue;
    // Without a class node no locator can be looked up, so a named one is reported as missing.
    LocatorDef* input = node == nullptr ? nullptr : node->GetLocator(locator);
    if (input == nullptr) {
      message = detail::FormatBounded(1024, detail::OCRVotingStrings().Get(Text::kLocatorMissing).c_str(),
                                      locator.c_str());
      return false;
    }
    bool found = false;
    for (unsigned int i = 0; i < input->GetSubFieldCount() && !found; ++i) found = input->GetSubFieldName(i) == subName;
    if (!found) {
      message = detail::FormatBounded(1024, detail::OCRVotingStrings().Get(Text::kFieldMissing).c_str(),
                                      subName.c_str(), locator.c_str());
      return false;
    }
  }
  // With the inputs in order the locator definition has the last word on its own sub-fields; an
  // evaluator without a definition passes.
  return GetLocatorDef() == nullptr || GetLocatorDef()->ValidateSubFields(message);
}

// True needs every entry of both lists to name a locator whose own method supports character
// information. One unset entry is enough for false, whereas a definition without records gives
// true.
bool OCRVotingEvaluator::SupportCharacterInfo() {
  ClassNode* node = detail::EvaluatorClass(*this);
  for (const std::vector<std::wstring>* list : {&m_firstInputs, &m_secondInputs}) {
    for (const std::wstring& entry : *list) {
      std::wstring locator;
      std::wstring subName;
      Parts(entry, locator, subName);
      if (locator.empty() || node == nullptr) return false;
      LocatorDef* input = node->GetLocator(locator);
      if (input == nullptr || input->GetLocatorMethod() == nullptr) return false;
      if (!input->GetLocatorMethod()->SupportCharacterInfo()) return false;
    }
  }
  return true;
}

bool OCRVotingEvaluator::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                                 std::wstring& result) {
  switch (command) {
    case CMD_LocatorRenamed:
      for (std::vector<std::wstring>* list : {&m_firstInputs, &m_secondInputs}) {
        for (std::wstring& entry : *list) {
          std::wstring locator;
          std::wstring subName;
          Parts(entry, locator, subName);
          // Compares the whole locator part, so renaming "Ocr1" to "Scan" turns "Ocr1.Total" into
          // "Scan.Total" and leaves "Ocr10.Total" alone.
          if (locator != first) continue;
          entry = subName.empty() ? second : second + L"." + subName;
        }
      }
      return true;
    case CMD_LocatorDeleted: {
      // A record stands or falls as a whole: removing an entry from one list
      // alone would pair the remaining entries with other records' values.
      auto names = [&](const std::vector<std::wstring>& list, size_t i) {
        if (i >= list.size()) return false;
        std::wstring locator;
        std::wstring subName;
        Parts(list[i], locator, subName);
        return locator == first;
      };
      // Runs from the last record to the first, so that an erase shifts only records already
      // looked at. Going forward, the record after a removed one would be skipped.
      for (size_t i = m_firstInputs.size(); i-- > 0;) {
        // One input that names the deleted locator is enough to remove the record, even if the
        // other input still exists.
        if (!names(m_firstInputs, i) && !names(m_secondInputs, i)) continue;
        auto drop = [i](auto& list) {
          // The lists may be of different lengths, and a shorter one has nothing to remove at this
          // index.
          if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        };
        drop(m_names);
        drop(m_firstInputs);
        drop(m_secondInputs);
        drop(m_minConf1);
        drop(m_minConf2);
        drop(m_types);
      }
      return true;
    }
    default:
      return ExtractionMethod::Command(command, first, second, result);
  }
}

// Stream ---------------------------------------------------------------------------------

bool OCRVotingEvaluator::Save(std::ostream* stream) {
  // Refused before anything is written, so that every saved definition
  // reads back.
  for (const std::vector<std::wstring>* list : {&m_names, &m_firstInputs, &m_secondInputs}) {
    for (const std::wstring& text : *list) {
      // The limit is in UTF-16 units, so a character outside the basic plane counts as two, even
      // where wchar_t holds it in one.
      if (tarn::platform::Utf16Length(text) > kMaxStringUnits) throw BaseException(ErrorId::kNotSupported);
    }
  }
  auto count = [stream](size_t n) { StreamHelper::WriteLong(stream, static_cast<int32_t>(n)); };
  StreamHelper::WriteLong(stream, kVersion);
  // Load reads the lists in exactly this order, and nothing in the stream marks which list is
  // which, so a change here needs the same change there and a new version.
  for (const std::vector<std::wstring>* list : {&m_names, &m_firstInputs, &m_secondInputs}) {
    count(list->size());
    for (const std::wstring& text : *list) StreamHelper::WriteString(stream, text);
  }
  for (const std::vector<double>* list : {&m_minConf1, &m_minConf2}) {
    count(list->size());
    for (double value : *list) StreamHelper::WriteDouble(stream, value);
  }
  count(m_types.size());
  for (EvaluationType type : m_types) StreamHelper::WriteLong(stream, type);
  return true;
}

bool OCRVotingEvaluator::Load(std::istream* stream) {
  const int32_t version = static_cast<int32_t>(ReadU32(stream));
  if (version > kVersion) StreamRefused();
  // A stream of version 1 or below ends after its version, and the five lists keep what they held.
  if (version > 1) {
    ReadStrings(stream, m_names);
    ReadStrings(stream, m_firstInputs);
    ReadStrings(stream, m_secondInputs);
    ReadDoubles(stream, m_minConf1);
    ReadDoubles(stream, m_minConf2);
  }
  if (version < 3) {
    // Earlier versions store no types. One is made for each first input, so that the types stay in
    // step with the records.
    m_types.assign(m_firstInputs.size(), ET_RejectDoubtful);
  } else {
    m_types.clear();
    const uint32_t count = ReadCount(stream, 4);
    for (uint32_t i = 0; i < count; ++i) m_types.push_back(static_cast<EvaluationType>(ReadU32(stream)));
  }
  return true;
}

}  // namespace Tarn
