// The engine's answers about profile settings: its country list, which
// countries combine, and whether a character set or pattern is valid engine
// syntax.
#include <vector>

#include "internal/EngineAdapter.h"
#include "internal/EngineMessageHandler.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/PFolder.h"
#include "tarn/recostar/Parameters.h"

namespace Tarn {
namespace {

constexpr char kEngineFactoryName[] = "recognition:RecoStarEngine";
constexpr char kRecognitionLibrary[] = "recognition";
constexpr char kSkippedCountry[] = "JAPAN_LATIN_ONLY";
constexpr char kTestField[] = "<?xml version='1.0' encoding='ISO-8859-1'?><IcrField Name='IcrField'/>";
// The name and language buffers of a country entry, and what the engine may fill.
constexpr size_t kCountryBufferSize = 512;
constexpr int32_t kCountryTextLimit = 511;

// The list is allocated once and never deleted, so no static destructor can destroy it while the
// process is ending. The functions that use it hold EngineMutex.
std::vector<CountryRecord>& Countries() {
  static std::vector<CountryRecord>* countries = new std::vector<CountryRecord>();
  return *countries;
}

// Holds one reference on the engine's class factory.
class FactoryRef {
 public:
  FactoryRef() = default;
  ~FactoryRef() { Reset(); }
  FactoryRef(const FactoryRef&) = delete;
  FactoryRef& operator=(const FactoryRef&) = delete;

  // Clearing the pointer after the release lets the destructor run after an explicit Reset without
  // giving the same reference back twice.
  void Reset() {
    if (factory_ != nullptr) factory_->Release();
    factory_ = nullptr;
  }
  // The callee writes straight into factory_, so a reference still held there would be overwritten
  // without a release. GetEngineClassFactory therefore calls Reset before it uses this.
  stdapi::IClassFactory** Out() { return &factory_; }
  stdapi::IRecoStarEngineFactory* Get() const { return static_cast<stdapi::IRecoStarEngineFactory*>(factory_); }

 private:
  stdapi::IClassFactory* factory_ = nullptr;
};

// Asks for the factory by name first and loads the recognition library only when that fails, then
// asks once more. On true, factory holds a non-null reference that its destructor releases.
bool GetEngineClassFactory(FactoryRef& factory) {
  factory.Reset();
  if (!StdApiGetClassFactoryByName(kEngineFactoryName, factory.Out())) {
    if (!StdApiLoadLibrary(kRecognitionLibrary)) return false;
    if (!StdApiGetClassFactoryByName(kEngineFactoryName, factory.Out())) return false;
  }
  return factory.Get() != nullptr;
}

// Splits at semicolons, keeps the order and drops empty pieces: "A;;B;" gives "A" and "B", and an
// empty string gives no names.
std::vector<std::wstring> SplitCountries(const std::wstring& countries) {
  std::vector<std::wstring> names;
  size_t start = 0;
  while (start <= countries.size()) {
    size_t end = countries.find(L';', start);
    if (end == std::wstring::npos) end = countries.size();
    if (end > start) names.push_back(countries.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

// Checks a value by setting it on a throwaway field built from kTestField: the value is valid when
// the engine accepts it. No profile is touched. On false, errorMessage takes its text from the
// step that failed.
bool TestParameter(const char* parameterName, const std::wstring& value, std::wstring& errorMessage) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  if (!InitializeEngine(errorMessage)) return false;
  RecoStar::PFolder field = RecoStar::PFolder::FromString(kTestField);
  RecoStar::Parameter::PString parameter;
  if (!field.GetMember(parameterName, parameter)) {
    GetEngineErrorText(errorMessage);
    return false;
  }
  // A refused value is explained by the handler's last syntax error, not by the general engine
  // error text used above. Without a handler the message is empty.
  if (!parameter.SetStringValue(value.c_str())) {
    MessageHandler* handler = EngineMessageHandler();
    errorMessage = handler != nullptr ? handler->GetLastErrorText() : std::wstring();
    return false;
  }
  return true;
}

}  // namespace

// Fills the shared list on first use and returns at once while it has entries. A failure leaves it
// empty, so the next call tries again. The callers here initialize the engine before calling this.
void LoadCountryList() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  std::vector<CountryRecord>& countries = Countries();
  if (!countries.empty()) return;
  FactoryRef factory;
  if (!GetEngineClassFactory(factory)) return;
  const int32_t count = factory.Get()->GetCountryCount();
  for (int32_t i = 0; i < count; ++i) {
    char name[kCountryBufferSize] = {};
    char languages[kCountryBufferSize] = {};
    int32_t type = 0;
    int32_t codePage = 0;
    // One unreadable entry discards the whole list; a partial list would count as loaded and never
    // be completed.
    if (!factory.Get()->GetCountryEntry(i, name, kCountryTextLimit, languages, kCountryTextLimit, &type,
                                        &codePage)) {
      countries.clear();
      return;
    }
    // The buffers have 512 bytes and the engine is told 511, so index 511 is the last byte.
    // Setting it ends the string even when all 511 bytes were filled.
    name[kCountryTextLimit] = '\0';
    languages[kCountryTextLimit] = '\0';
    // From a skipped entry on, list indexes differ from the engine's: if entry 3 is skipped, the
    // engine's entry 4 is found at index 3. Callers must use list indexes only.
    if (std::string(name) == kSkippedCountry) continue;
    countries.push_back(CountryRecord{tarn::platform::FromAnsi(name), static_cast<CountryType>(type),
                                      codePage, tarn::platform::FromAnsi(languages)});
  }
}

void ClearCountryList() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  Countries().clear();
}

// Returns -1 when the engine can't be initialized, but 0 when it runs and the list could not be
// loaded.
int32_t EngineGetCountryCount() {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  std::wstring errorText;
  if (!InitializeEngine(errorText)) return -1;
  LoadCountryList();
  return static_cast<int32_t>(Countries().size());
}

// Leaves the output arguments unchanged when the engine can't be initialized. An index outside the
// list, which includes index 0 of an empty list, throws.
void EngineGetCountryInfo(int32_t index, std::wstring& name, CountryType& type, int32_t& codePage,
                          std::wstring& languages) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  std::wstring errorText;
  if (!InitializeEngine(errorText)) return;
  LoadCountryList();
  const std::vector<CountryRecord>& countries = Countries();
  const int32_t count = static_cast<int32_t>(countries.size());
  if (index < 0 || index >= count) throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, index, count);
  const CountryRecord& record = countries[static_cast<size_t>(index)];
  name = record.name;
  type = record.type;
  codePage = record.codePage;
  languages = record.languages;
}

// Tests every pair once: three names give the pairs 0-1, 0-2 and 1-2. The first pair that doesn't
// combine ends the search and is returned in answer. False with an empty answer means that the
// engine could not be asked. With the engine available, fewer than two names give true.
bool EngineIsCombinable(std::wstring countries, std::wstring& answer) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  answer.clear();
  std::wstring errorText;
  if (!InitializeEngine(errorText)) return false;
  const std::vector<std::wstring> names = SplitCountries(countries);
  FactoryRef factory;
  if (!GetEngineClassFactory(factory)) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      const std::string first = tarn::platform::ToAnsi(names[i]);
      const std::string second = tarn::platform::ToAnsi(names[j]);
      if (!factory.Get()->IsCombinable(first.c_str(), second.c_str())) {
        answer = names[i] + L";" + names[j];
        return false;
      }
    }
  }
  return true;
}

bool EngineTestCharacterSet(std::wstring characterSet, std::wstring& errorMessage) {
  return TestParameter("CharacterSet", characterSet, errorMessage);
}

// The pattern is normalized before the engine sees it, so the verdict applies to the normalized
// form. TestParameter locks the mutex again on the same thread, which works because it is
// recursive.
bool EngineTestRegex(std::wstring pattern, std::wstring& errorMessage) {
  std::lock_guard<std::recursive_mutex> lock(EngineMutex());
  if (!InitializeEngine(errorMessage)) return false;
  return TestParameter("Pattern", NormalizePattern(pattern), errorMessage);
}

}  // namespace Tarn
