// Country settings and dictionaries of a project: the classes and the
// project's lists of them (see CountrySetting.h, Dictionary.h, Project.h).
#include <new>

#include "internal/RefCount.h"
#include "tarn/CountrySetting.h"
#include "tarn/Dictionary.h"
#include "tarn/Exceptions.h"
#include "tarn/Project.h"
#include "tarn/RecordFilter.h"
#include "tarn/RecordSearch.h"

namespace Tarn {

// CountrySetting ----------------------------------------------------------------

CountrySetting* CountrySetting::Create() {
  CountrySetting* setting = new (std::nothrow) CountrySetting();
  if (setting == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  setting->AddRefCount();
  return setting;
}

// The reference count is not copied: it counts the holders of one object, and the copy has its
// own. A new field must be added both here and in operator=, or copies lose it.
CountrySetting::CountrySetting(const CountrySetting& other)
    : m_reserved1(other.m_reserved1),
      m_reserved2(other.m_reserved2),
      m_geoId(other.m_geoId),
      m_taxes(other.m_taxes),
      m_taxModel(other.m_taxModel),
      m_roundingMode(other.m_roundingMode),
      m_maxRoundingError(other.m_maxRoundingError) {}

CountrySetting& CountrySetting::operator=(const CountrySetting& other) {
  if (this != &other) {
    m_reserved1 = other.m_reserved1;
    m_reserved2 = other.m_reserved2;
    m_geoId = other.m_geoId;
    m_taxes = other.m_taxes;
    m_taxModel = other.m_taxModel;
    m_roundingMode = other.m_roundingMode;
    m_maxRoundingError = other.m_maxRoundingError;
  }
  return *this;
}

CountrySetting::~CountrySetting() = default;

int32_t CountrySetting::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t CountrySetting::Release() {
  const int32_t left = detail::DropRef(m_refCount);
  // The count that DropRef returns decides: the last holder's call deletes the object, so a caller
  // must not touch it after giving up its reference.
  if (left <= 0) delete this;
  return left;
}

double CountrySetting::GetTax(unsigned int index) const {
  if (index >= m_taxes.size())
    throw OutOfBoundsException(8, static_cast<int32_t>(index), static_cast<int32_t>(m_taxes.size()));
  return m_taxes[index];
}

bool CountrySetting::HasTax(double rate) const {
  // Two one-sided tests stand for an absolute difference below the tolerance. A difference of
  // exactly the tolerance doesn't match, and a NaN rate matches nothing because the comparisons
  // are false.
  for (double t : m_taxes)
    if (t - rate < kHasTaxTolerance && rate - t < kHasTaxTolerance) return true;
  return false;
}

// Dictionary --------------------------------------------------------------------

Dictionary* Dictionary::Create() {
  Dictionary* dictionary = new (std::nothrow) Dictionary();
  if (dictionary == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  dictionary->AddRefCount();
  return dictionary;
}

// The open index stays with the original: the copy takes only the path and opens an index of its
// own in GetRecSearch.
Dictionary::Dictionary(const Dictionary& other)
    : m_name(other.m_name), m_indexFile(other.m_indexFile), m_project(other.m_project) {}

Dictionary& Dictionary::operator=(const Dictionary& other) {
  if (this != &other) {
    // The index held so far belongs to the old path, so it is released before the path changes.
    // CloseIndex also clears the tried mark, which lets the next GetRecSearch open the new file.
    CloseIndex();
    m_name = other.m_name;
    m_indexFile = other.m_indexFile;
    m_project = other.m_project;
  }
  return *this;
}

Dictionary::~Dictionary() { CloseIndex(); }

int32_t Dictionary::AddRefCount() { return detail::AddRef(m_refCount); }

int32_t Dictionary::Release() {
  const int32_t left = detail::DropRef(m_refCount);
  if (left <= 0) delete this;
  return left;
}

void Dictionary::SetIndexFile(const std::wstring& path) {
  CloseIndex();
  m_indexFile = path;
}

void Dictionary::CloseIndex() {
  if (m_index != nullptr) m_index->Release();
  m_index = nullptr;
  m_indexTried = false;
}

namespace {

bool IsAbsolute(const std::wstring& path) {
  // A leading slash of either kind, or a colon in second place, counts as absolute:
  // "C:\lists\names" stays as it is, while GetRecSearch joins "lists\names" to the project folder.
  return (!path.empty() && (path[0] == L'\\' || path[0] == L'/')) || (path.size() > 1 && path[1] == L':');
}

}  // namespace

Rivo2::RecordSearch* Dictionary::GetRecSearch() {
  if (m_indexTried) return m_index;
  // Marked before the attempt, so a failure is remembered too: later calls return null at once
  // instead of trying the file again, until CloseIndex resets the mark.
  m_indexTried = true;
  if (m_indexFile.empty()) return nullptr;
  std::wstring path = m_indexFile;
  if (!IsAbsolute(path) && m_project != nullptr && !m_project->GetProjectPath().empty())
    path = m_project->GetProjectPath() + L"\\" + path;
  try {
    m_index = Rivo2::RecordSearch::Create(path, false, true);
  } catch (const BaseException&) {
    m_index = nullptr;  // a missing or unreadable index: the dictionary has none
  }
  return m_index;
}

RecordFilter* Dictionary::CreateRecordFilter() const {
  RecordFilter* filter = RecordFilter::Create();
  filter->SetConvertToLowerCase(true);
  filter->SetDelimiterChars(L" ");
  return filter;
}

// The project's lists -------------------------------------------------------------

Dictionary* Project::GetDictionary(const std::wstring& name) {
  for (Dictionary* d : dictionaries_)
    if (d->GetName() == name) return d;
  return nullptr;
}

bool Project::AddDictionary(Dictionary* dictionary) {
  if (dictionary == nullptr || dictionary->GetName().empty() || GetDictionary(dictionary->GetName()) != nullptr)
    return false;
  // The list takes over the caller's reference without adding one. After a false return, for a
  // null, unnamed or already listed dictionary, the caller still owns it.
  dictionary->SetProject(this);
  dictionaries_.push_back(dictionary);
  return true;
}

CountrySetting* Project::GetCountrySetting(unsigned int index) {
  if (index >= countrySettings_.size())
    throw OutOfBoundsException(8, static_cast<int32_t>(index), static_cast<int32_t>(countrySettings_.size()));
  return countrySettings_[index];
}

CountrySetting* Project::GetCountrySettingByGeoID(int32_t geoId) {
  for (CountrySetting* s : countrySettings_)
    if (s->GetGeoID() == geoId) return s;
  return nullptr;
}

bool Project::CountrySettingExists(int32_t geoId) { return GetCountrySettingByGeoID(geoId) != nullptr; }

// Unlike AddDictionary, this adds a reference for the list, so the caller still has to release its
// own.
void Project::AddCountrySetting(CountrySetting* setting) {
  if (setting == nullptr) throw CountrySettingException(ErrorId::kMissingObject);
  if (CountrySettingExists(setting->GetGeoID())) throw CountrySettingException(1);
  countrySettings_.push_back(setting);  // first: a list that cannot grow takes no reference
  setting->AddRefCount();
}

int32_t Project::GetNextDummyCountrySettingID() {
  // Counts down from -1 to the first free ID: with -1 and -2 taken it returns -3. Nothing is
  // reserved, so a second call before AddCountrySetting gives the same number.
  int32_t id = -1;
  while (CountrySettingExists(id)) --id;
  return id;
}

void Project::ClearCountrySettingsAndDictionaries() {
  // Gives back the one reference the list holds per entry; clearing the list straight after leaves
  // no pointer to a deleted object in it.
  for (CountrySetting* s : countrySettings_) s->Release();
  countrySettings_.clear();
  for (Dictionary* d : dictionaries_) d->Release();
  dictionaries_.clear();
}

}  // namespace Tarn
