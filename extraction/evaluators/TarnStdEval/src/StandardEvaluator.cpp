// The standard evaluator (see StandardEvaluator.h).
#include "tarn/StandardEvaluator.h"

#include <istream>
#include <new>
#include <ostream>

#include "internal/StdEvalStrings.h"
#include "tarn/ClassNode.h"
#include "tarn/LocatorDef.h"
#include "tarn/StreamHelper.h"
#include "tarn/StringUtils.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocFieldStateLog.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocTable.h"
#include "tarn/XDocument.h"
#include "tarn/evaluators/EvaluatorSupport.h"

namespace Tarn {

namespace {

namespace Text = detail::StdEvalText;
constexpr int32_t kTableFieldType = 3;
constexpr int32_t kGroupFieldType = 2;
// The least number of bytes one stored input is reckoned to take. Load uses it to test the input
// count, so a count of 1000 needs at least 6000 bytes.
constexpr uint64_t kMinStringBytes = 4 + 2;

// Throws unless 0 <= index < size, which also rules out every index of an empty list. The
// exception carries the index and the size.
template <class List>
void CheckIndex(const List& list, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(list.size()))
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, static_cast<int32_t>(list.size()));
}

// A null definition, a definition without a method and a method without a table model all give an
// empty string, so the caller needs no checks of its own.
std::wstring MethodTableModel(LocatorDef* def) {
  ExtractionMethod* method = def == nullptr ? nullptr : def->GetLocatorMethod();
  return method == nullptr ? std::wstring() : method->GetTableModelName();
}

// The alternative itself (one reference taken), or a new alternative made
// from its sub-field of that name; null when it has no such sub-field.
XDocFieldAlternative* Candidate(XDocFieldAlternative* alternative, const std::wstring& subName) {
  if (subName.empty()) {
    // Taking a reference makes both paths alike: the caller releases the candidate once, whether
    // it is shared or newly made.
    alternative->AddRefCount();
    return alternative;
  }
  XDocSubField* subField = alternative->GetSubFieldByName(subName);
  return subField == nullptr ? nullptr : subField->CreateAlternative();
}

// Adds a new alternative to the result instead of sharing the input's own. It takes over the box,
// page, words, confidence and text. Confidence and text are set after the words, so they match the
// candidate whatever adding words does to them.
void CopyInto(XDocField* result, XDocFieldAlternative* candidate) {
  XDocFieldAlternative* copy = XDocFieldAlternative::Create();
  copy->SetLeft(candidate->GetLeft());
  copy->SetTop(candidate->GetTop());
  copy->SetWidth(candidate->GetWidth());
  copy->SetHeight(candidate->GetHeight());
  copy->SetPageNr(candidate->GetPageNr());
  for (unsigned int w = 0; w < candidate->GetWordCount(); ++w) copy->AddWord(candidate->GetWord(w));
  copy->SetConfidence(candidate->GetConfidence());
  copy->SetText(candidate->GetText());
  result->AddAlternative(copy);
  copy->Release();
}

// TableSearch uses this to note on an alternative which input it came from. The reference from
// Create is given back once the log is appended.
void AddInfoLog(XDocFieldAlternative* alternative, const std::wstring& text) {
  XDocFieldStateLog* log = XDocFieldStateLog::Create();
  log->SetInfoText(text);
  alternative->GetStateLogs()->AppendItem(log);
  log->Release();
}

// The table counterpart of CopyInto: it copies the table's content, the confidence and the text,
// but no words or box. The logs are rebuilt from their info texts, which is how the input name
// noted by TableSearch reaches the result.
void CopyTableInto(XDocField* result, XDocFieldAlternative* candidate) {
  XDocFieldAlternative* copy = XDocFieldAlternative::Create();
  candidate->GetTable()->CopyTo(copy->GetTable());
  copy->SetConfidence(candidate->GetConfidence());
  copy->SetText(candidate->GetText());
  XDocFieldStateLogs* logs = candidate->GetStateLogs();
  for (unsigned int i = 0; i < logs->GetCount(); ++i) {
    AddInfoLog(copy, logs->GetItem(static_cast<int32_t>(i))->GetInfoText());
  }
  result->AddAlternative(copy);
  copy->Release();
}

// Owns one reference for each item, so whatever is put in must bring its own. The list must not be
// copied, or the items would be released twice.
struct AlternativeList {
  std::vector<XDocFieldAlternative*> items;
  ~AlternativeList() {
    for (XDocFieldAlternative* item : items) item->Release();
  }
};

}  // namespace

StandardEvaluatorException::~StandardEvaluatorException() = default;

// The text for a duplicate input includes the entry, which AddLocator passes as the message text.
// Ids other than the four listed here are left to the base class.
std::wstring StandardEvaluatorException::GetErrorDescription() const {
  const ResMgr& strings = detail::StdEvalStrings().Manager();
  switch (GetErrorId()) {
    case kLocatorAlreadyAdded:
      return strings.GetString(Text::kLocatorAlreadyAdded, GetMessageText().c_str(), nullptr, nullptr);
    case kTableWithoutModel:
      return strings.GetString(Text::kTableWithoutModel);
    case kDifferentTableModels:
      return strings.GetString(Text::kDifferentTableModels);
    case kTableModelMismatch:
      return strings.GetString(Text::kTableModelMismatch);
    default:
      return BaseException::GetErrorDescription();
  }
}

StandardEvaluator::StandardEvaluator() {
  GetDisplayName();
  GetDescription();
}

StandardEvaluator::~StandardEvaluator() = default;

StandardEvaluator* StandardEvaluator::Create() { return detail::Counted(new (std::nothrow) StandardEvaluator()); }

// The type follows the table model, so it can change when SetupLocatorDef, Load or a command
// changes m_tableModelName.
eExtractionFieldType StandardEvaluator::GetRequiredFieldType() {
  return static_cast<eExtractionFieldType>(IsTable() ? kTableFieldType : 1);
}

// Finds the definition behind an entry in the evaluator's class, ignoring the sub-field:
// "Invoice.Total" looks up "Invoice". The result is null while the evaluator has no class, so
// callers must expect that, as they must for an unknown name.
LocatorDef* StandardEvaluator::InputDef(const std::wstring& entry) {
  ClassNode* node = detail::EvaluatorClass(*this);
  if (node == nullptr) return nullptr;
  std::wstring locator;
  std::wstring subName;
  SplitLocatorName(entry, locator, subName);
  return node->GetLocator(locator);
}

// Input locators -------------------------------------------------------------------

std::wstring StandardEvaluator::GetLocator(int32_t index) const {
  CheckIndex(m_locators, index);
  return m_locators[static_cast<size_t>(index)];
}

// Compares whole entries, so "Invoice" and "Invoice.Total" can both be inputs.
bool StandardEvaluator::GetLocatorExists(const std::wstring& entry) const {
  for (const std::wstring& existing : m_locators) {
    if (existing == entry) return true;
  }
  return false;
}

// The remaining inputs keep their order, which matters because the threshold search takes the
// first one that qualifies.
void StandardEvaluator::DeleteLocator(int32_t index) {
  CheckIndex(m_locators, index);
  m_locators.erase(m_locators.begin() + index);
}

// Both indexes are checked before the swap, so a bad one leaves the list unchanged.
void StandardEvaluator::SwapLocators(int32_t a, int32_t b) {
  CheckIndex(m_locators, a);
  CheckIndex(m_locators, b);
  std::swap(m_locators[static_cast<size_t>(a)], m_locators[static_cast<size_t>(b)]);
}

// The checks come before the append, so an exception leaves the list as it was. An entry whose
// definition is not found is added without the table checks. The evaluator's own table model is
// not updated here; SetupLocatorDef derives it from the inputs.
void StandardEvaluator::AddLocator(const std::wstring& entry, bool loading) {
  if (GetLocatorExists(entry)) throw StandardEvaluatorException(StandardEvaluatorException::kLocatorAlreadyAdded, entry);
  LocatorDef* input = InputDef(entry);
  if (input != nullptr && input->GetFieldType() == kTableFieldType) {
    ExtractionMethod* method = input->GetLocatorMethod();
    if (method != nullptr && method->GetTableModelName().empty()) {
      // While loading, a table input that stands after the evaluator may still lack its model.
      // With the evaluator at index 2, an input at index 5 is let through and one at index 1
      // throws. Without a locator definition of its own the evaluator cannot tell the order, and
      // the exception is thrown.
      const bool inputAfterEvaluator = GetLocatorDef() != nullptr && GetLocatorDef()->GetIndex() < input->GetIndex();
      if (!loading || !inputAfterEvaluator) throw StandardEvaluatorException(StandardEvaluatorException::kTableWithoutModel);
    }
    // The models are compared once there is another input and a model is set. The first input is
    // thus free to bring a different model.
    if (!m_tableModelName.empty() && !m_locators.empty() && method != nullptr &&
        method->GetTableModelName() != m_tableModelName) {
      throw StandardEvaluatorException(StandardEvaluatorException::kTableModelMismatch);
    }
  }
  m_locators.push_back(entry);
}

int32_t StandardEvaluator::GetInputLocatorCount(int32_t /*index*/) { return GetLocatorCount(); }

std::wstring StandardEvaluator::GetInputLocator(int32_t index, int32_t n, std::wstring& subName) {
  // The evaluator has one result, so index must be 0. n is the position in the input list, and the
  // sub-field part of the entry goes to subName.
  if (index != 0) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, 1);
  CheckIndex(m_locators, n);
  std::wstring locator;
  SplitLocatorName(m_locators[static_cast<size_t>(n)], locator, subName);
  return locator;
}

// Set-up, validation, commands ------------------------------------------------------

void StandardEvaluator::SetupLocatorDef(LocatorDef* locatorDef) {
  m_tableModelName.clear();
  for (const std::wstring& entry : m_locators) {
    const std::wstring model = MethodTableModel(InputDef(entry));
    // The last input that names a model wins; inputs without one do not clear it.
    if (!model.empty()) m_tableModelName = model;
  }
  if (m_tableModelName.empty()) {
    locatorDef->SetFieldType(static_cast<eExtractionFieldType>(1));
    return;
  }
  locatorDef->SetFieldType(static_cast<eExtractionFieldType>(kTableFieldType));
  // A derived definition takes its model from its ancestors if they have one. The walk goes up to
  // the nearest definition with a method and stops there, even if that method names no model, in
  // which case the inputs' model stays. It also ends where a class lacks the locator or its
  // definition is not derived.
  if (!locatorDef->GetDerived()) return;
  ClassNode* node = detail::EvaluatorClass(*this);
  for (ClassNode* parent = node == nullptr ? nullptr : node->GetParentClass(); parent != nullptr;
       parent = parent->GetParentClass()) {
    LocatorDef* inherited = parent->GetLocator(locatorDef->GetName());
    if (inherited == nullptr) break;
    if (inherited->GetLocatorMethod() != nullptr) {
      const std::wstring model = inherited->GetLocatorMethod()->GetTableModelName();
      if (!model.empty()) m_tableModelName = model;
      break;
    }
    if (!inherited->GetDerived()) break;
  }
}

// Reports the first problem found, in input order. Inputs whose definition cannot be found are
// skipped.
bool StandardEvaluator::ValidateDefinition(std::wstring& message, eWarningType& level) {
  LocatorDef* own = GetLocatorDef();
  for (const std::wstring& entry : m_locators) {
    LocatorDef* input = InputDef(entry);
    if (input == nullptr) continue;
    std::wstring locator;
    std::wstring subName;
    SplitLocatorName(entry, locator, subName);
    if (input->GetFieldType() == kTableFieldType && input->GetLocatorMethod() != nullptr &&
        input->GetLocatorMethod()->GetTableModelName() != GetTableModelName()) {
      message = detail::StdEvalStrings().Get(Text::kDifferentTableModels);
      level = WT_Warning;
      return false;
    }
    // A group's sub-fields can change after the entry was added, so the name is looked up again.
    // An entry for the whole group has no sub-field to check.
    if (input->GetFieldType() == kGroupFieldType && !subName.empty()) {
      bool found = false;
      for (unsigned int i = 0; i < input->GetSubFieldCount() && !found; ++i) found = input->GetSubFieldName(i) == subName;
      if (!found) {
        message = detail::FormatBounded(1024, detail::StdEvalStrings().Get(Text::kSubFieldGone).c_str(), entry.c_str());
        level = WT_Warning;
        return false;
      }
    }
    // Inputs must stand before the evaluator, because Locate picks from what is in the document
    // when it runs. An evaluator at index 1 with an input at index 3 fails. Here level stays as
    // the caller set it.
    if (own != nullptr && own->GetIndex() < input->GetIndex()) {
      message = detail::FormatBounded(1024, detail::StdEvalStrings().Get(Text::kInputBelowEvaluator).c_str(),
                                      input->GetDisplayName().c_str());
      return false;
    }
  }
  return own == nullptr || own->ValidateSubFields(message);
}

bool StandardEvaluator::Command(eCommandName command, const std::wstring& first, const std::wstring& second,
                                std::wstring& result) {
  switch (command) {
    case CMD_LocatorRenamed:
      // Renaming "A" to "B" turns the entry "A" into "B" and "A.Total" into "B.Total". The
      // position in the list does not change, so neither does the precedence.
      for (std::wstring& entry : m_locators) {
        std::wstring locator;
        std::wstring subName;
        if (entry == first) {
          entry = second;
        } else if (Split(entry, L".", locator, subName) && locator == first && !subName.empty()) {
          entry = second + L"." + subName;
        }
      }
      return true;
    case CMD_LocatorDeleted:
      // Walking backwards means an erase shifts only entries already visited.
      for (size_t i = m_locators.size(); i-- > 0;) {
        std::wstring locator;
        std::wstring subName;
        Split(m_locators[i], L".", locator, subName);
        if (locator == first) m_locators.erase(m_locators.begin() + static_cast<std::ptrdiff_t>(i));
      }
      return true;
    case CMD_TableModelRenamed:
      if (m_tableModelName == first) m_tableModelName = second;
      return true;
    case CMD_EntryDropped:
      // A sole input is kept even when it is the dropped entry. When one input is left, the set-up
      // runs again, so the model and field type follow that input: dropping "B" from "A", "B"
      // leaves the settings to "A".
      if (m_locators.size() > 1) {
        for (size_t i = m_locators.size(); i-- > 0;) {
          if (m_locators[i] == first) m_locators.erase(m_locators.begin() + static_cast<std::ptrdiff_t>(i));
        }
      }
      if (m_locators.size() == 1 && GetLocatorDef() != nullptr) SetupLocatorDef(GetLocatorDef());
      return true;
    default:
      return ExtractionMethod::Command(command, first, second, result);
  }
}

// Locate ------------------------------------------------------------------------------

void StandardEvaluator::Locate(XDocument* document, LocatorDef* locatorDef) {
  XDocField* result = document->GetLocatorByName(locatorDef->GetName());
  detail::InitLocatorField(result, IsTable() ? kTableFieldType : 1);
  if (IsTable()) {
    TableSearch(document, result);
  } else {
    SimpleSearch(document, result);
  }
}

void StandardEvaluator::SimpleSearch(XDocument* document, XDocField* result) {
  // A negative count becomes 0; cast directly to size_t it would turn into a huge limit.
  const size_t returns = m_numberOfReturns < 0 ? 0 : static_cast<size_t>(m_numberOfReturns);
  if (m_type == SET_BestOfAll) {
    // Pools candidates across inputs, so one input can supply several results. With two returns
    // and confidences of 0.9 and 0.4 from one input and 0.7 from another, the result gets 0.9 and
    // 0.7. The pool releases its references on leaving the block, which is possible because the
    // result holds copies.
    AlternativeList pool;
    for (const std::wstring& entry : m_locators) {
      std::wstring locator;
      std::wstring subName;
      SplitLocatorName(entry, locator, subName);
      XDocField* field = detail::FindLocatorField(document, locator);
      if (field == nullptr) continue;
      for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) {
        XDocFieldAlternative* candidate = Candidate(field->GetAlternative(a), subName);
        if (candidate == nullptr) continue;
        if (m_ignoreEmptyAlternatives && candidate->GetText().empty()) {
          // The candidate has not entered the pool, so its reference must be given back here.
          candidate->Release();
          continue;
        }
        pool.items.push_back(candidate);
      }
    }
    detail::SortByConfidence(pool.items);
    for (size_t i = 0; i < returns && i < pool.items.size(); ++i) CopyInto(result, pool.items[i]);
    return;
  }
  // A type outside the two known ones finds nothing here, whereas TableSearch treats everything
  // but SET_BestOfAll as a search for the first match.
  if (m_type != SET_FirstOverThreshold) return;

  for (const std::wstring& entry : m_locators) {
    std::wstring locator;
    std::wstring subName;
    SplitLocatorName(entry, locator, subName);
    XDocField* field = detail::FindLocatorField(document, locator);
    if (field == nullptr) continue;
    // The first usable alternative alone decides about an input. With a threshold of 0.8, a
    // skipped empty one followed by 0.6 turns the input down, even if a later one has 0.9. If all
    // are skipped, chosen stays false and the next input is tried.
    bool chosen = false;
    for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) {
      XDocFieldAlternative* candidate = Candidate(field->GetAlternative(a), subName);
      if (candidate == nullptr) continue;
      const bool skipped = m_ignoreEmptyAlternatives && candidate->GetText().empty();
      chosen = !skipped && candidate->GetConfidence() >= m_threshold;
      candidate->Release();
      if (!skipped) break;
    }
    if (!chosen) continue;
    // Copies from the start of the chosen input and stops at the first value below the threshold.
    // With a threshold of 0.8, four returns and 0.95, 0.85, 0.5, 0.9, the first two are copied and
    // the last is not reached.
    for (size_t k = 0; k < returns && k < field->GetAlternativeCount(); ++k) {
      XDocFieldAlternative* candidate = Candidate(field->GetAlternative(static_cast<unsigned int>(k)), subName);
      if (candidate == nullptr) continue;
      const bool below = candidate->GetConfidence() < m_threshold;
      if (!below) CopyInto(result, candidate);
      candidate->Release();
      if (below) break;
    }
    // Later inputs are not looked at once one has been chosen, even if it gave fewer results than
    // requested.
    return;
  }
}

void StandardEvaluator::TableSearch(XDocument* document, XDocField* result) {
  if (m_type != SET_BestOfAll) {
    for (const std::wstring& entry : m_locators) {
      XDocField* field = detail::FindLocatorField(document, entry);
      if (field == nullptr) continue;
      for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) {
        XDocFieldAlternative* alternative = field->GetAlternative(a);
        // The row count is widened so that it compares correctly with the signed minimum. A
        // minimum of 0 accepts a table without rows.
        if (static_cast<int64_t>(alternative->GetTable()->GetRowCount()) < m_minNumOfRows) continue;
        // The log must be added before the copy, because CopyTableInto carries over the logs
        // present at that moment. It also stays on the input's own alternative.
        AddInfoLog(alternative, entry);
        CopyTableInto(result, alternative);
        // This search delivers one table at most, whatever m_numberOfReturns says.
        return;
      }
    }
    return;
  }
  // These pointers are borrowed from the fields and no references are taken, so nothing is
  // released here, unlike in SimpleSearch.
  std::vector<XDocFieldAlternative*> candidates;
  for (const std::wstring& entry : m_locators) {
    XDocField* field = detail::FindLocatorField(document, entry);
    if (field == nullptr) continue;
    for (unsigned int a = 0; a < field->GetAlternativeCount(); ++a) {
      XDocFieldAlternative* alternative = field->GetAlternative(a);
      AddInfoLog(alternative, entry);
      candidates.push_back(alternative);
    }
  }
  // The most rows come first and confidence plays no part: tables of 12, 3 and 7 rows with two
  // returns give 12 and 7. std::sort is not stable, so the order of tables with equal row counts
  // is not defined.
  std::sort(candidates.begin(), candidates.end(), [](XDocFieldAlternative* a, XDocFieldAlternative* b) {
    return a->GetTable()->GetRowCount() > b->GetTable()->GetRowCount();
  });
  const size_t returns = m_numberOfReturns < 0 ? 0 : static_cast<size_t>(m_numberOfReturns);
  for (size_t i = 0; i < returns && i < candidates.size(); ++i) CopyTableInto(result, candidates[i]);
}

// Stream ---------------------------------------------------------------------------------

bool StandardEvaluator::Save(std::ostream* stream) {
  StreamHelper::WriteLong(stream, kVersion);
  StreamHelper::WriteDouble(stream, m_threshold);
  StreamHelper::WriteDouble(stream, m_distance);
  StreamHelper::WriteLong(stream, m_type);
  StreamHelper::WriteLong(stream, static_cast<int32_t>(m_locators.size()));
  for (const std::wstring& entry : m_locators) StreamHelper::WriteString(stream, entry);
  StreamHelper::WriteLong(stream, m_numberOfReturns);
  StreamHelper::WriteBool(stream, m_ignoreEmptyAlternatives);
  StreamHelper::WriteString(stream, m_tableModelName);
  StreamHelper::WriteLong(stream, m_minNumOfRows);
  return true;
}

bool StandardEvaluator::Load(std::istream* stream) {
  const int32_t version = StreamHelper::ReadLong(stream);
  m_threshold = StreamHelper::ReadDouble(stream);
  m_distance = StreamHelper::ReadDouble(stream);
  m_type = static_cast<eStdEvalType>(StreamHelper::ReadLong(stream));
  const int32_t count = StreamHelper::ReadLong(stream);
  // The count is tested before the loop, so a damaged value cannot start a long run of reads.
  if (count < 0 || !detail::CountFits(stream, static_cast<uint64_t>(count), kMinStringBytes)) throw BaseException(38);
  for (int32_t i = 0; i < count; ++i) {
    // The inputs are read before the table model name, so AddLocator compares against the model
    // held before loading. In a new evaluator that is empty, and no mismatch can be reported.
    AddLocator(StreamHelper::ReadString(stream), true);
    // Testing after each entry ends the loop at the first failed read instead of adding more
    // entries from a broken stream.
    if (stream->fail()) throw BaseException(38);
  }
  if (version >= 2) m_numberOfReturns = StreamHelper::ReadLong(stream);
  if (version >= 3) m_ignoreEmptyAlternatives = StreamHelper::ReadBool(stream);
  if (version >= 4) m_tableModelName = StreamHelper::ReadString(stream);
  if (version >= 5) m_minNumOfRows = StreamHelper::ReadLong(stream);
  return true;
}

}  // namespace Tarn
