// The A2iA CheckReader and FieldReader engines as the rest of the system
// sees them.
//
// A2iABaseEngine is the abstract interface; A2iACheckReaderEngine and
// A2iAFieldReaderEngine are its facades. A facade holds nothing: every call
// goes to the one process-wide wrapper of its engine
// (A2iACheckReaderEngineBase, A2iAFieldReaderEngineBase), which the first
// facade of the engine creates and nothing ever deletes.
//
// A wrapper loads its engine library from below CommonProgramFiles
// ("\Zelkor\A2iA343\CheckReader\Interface\A2iACheckReader.dll" and
// "...\FieldReader\Interface\A2iAFieldReader.dll"), resolves the fifteen
// A2iARC_ entry points and initialises the engine with its parameter folder
// ("...\CheckReader\Parms\Pwd\Parms", "...\FieldReader\Parms\PwdWW\Parms");
// A2iARC_Init runs once per loaded library: unloading (Deactivate) clears
// the initialised state with the library, since an engine's state goes with
// its library. Recognize runs one request over the page images and a
// document-table file and appends one text, confidence and characters entry
// per field output; the CheckReader wrapper also keeps the predefined cheque
// and deposit-ticket results of its last type 1 or type 4 output.
//
// Each engine has one process-wide mutex: activation, recognition and
// deactivation of an engine never overlap, whichever thread calls them.
// Every engine object that a request opens (channel, table, document,
// request) is closed again, in reverse order, on every way out.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tarn/FieldResult.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace Tarn {

class Image;
class XDocChars;

namespace a2ia_detail {
struct CheckReaderTraits;
struct FieldReaderTraits;
}  // namespace a2ia_detail

// The fifteen resolved entry points, in slot order.
struct A2iAEntryPoints {
  void* slots[15] = {};
};

// What both wrappers share; the engine's statics are those of each
// instantiation, so each engine has its own.
template <class Traits>
class TARN_EXPORT A2iAEngineWrapper {
 public:
  A2iAEngineWrapper() = default;
  A2iAEngineWrapper(const A2iAEngineWrapper&) = default;
  A2iAEngineWrapper& operator=(const A2iAEngineWrapper&) = default;
  virtual ~A2iAEngineWrapper() = default;

  // Loads, resolves and initialises the engine; true at once when active.
  bool Activate(std::wstring& error);
  // Unloads the engine library when active. Always true.
  bool Deactivate(std::wstring& error);
  bool Recognize(std::vector<Image*> images, std::wstring tablePath, std::vector<std::wstring>& texts,
                 std::vector<double>& confidences, std::vector<XDocChars*>& characters, std::wstring& error);

  static bool m_bActive;
  static bool m_bInitialized;
  static HMODULE m_dllHandle;
  static uint32_t m_sessionID;

 protected:
  // Hands one engine output to the parser of the engine; may throw 3006.
  virtual void ParseResultFromA2iAOutput(const void* output, float resolution, std::vector<std::wstring>& texts,
                                         std::vector<double>& confidences,
                                         std::vector<XDocChars*>& characters) = 0;

 private:
  bool ActivateLocked(std::wstring& error);
  bool RecognizeLocked(std::vector<Image*>& images, const std::wstring& tablePath,
                       std::vector<std::wstring>& texts, std::vector<double>& confidences,
                       std::vector<XDocChars*>& characters, std::wstring& error);
  bool GetProcAddresses(HMODULE module, const std::wstring& path, std::wstring& error);
  std::wstring GetLastErrorDescription() const;

  static std::mutex s_mutex;
  A2iAEntryPoints m_entries;
};

extern template class TARN_EXPORT A2iAEngineWrapper<a2ia_detail::CheckReaderTraits>;
extern template class TARN_EXPORT A2iAEngineWrapper<a2ia_detail::FieldReaderTraits>;

class TARN_EXPORT A2iACheckReaderEngineBase : public A2iAEngineWrapper<a2ia_detail::CheckReaderTraits> {
 public:
  A2iACheckReaderEngineBase() = default;
  A2iACheckReaderEngineBase(const A2iACheckReaderEngineBase&) = default;
  A2iACheckReaderEngineBase& operator=(const A2iACheckReaderEngineBase&) = default;

  // The stored result without a reference of its own, or null; valid until
  // the next type 1 or type 4 output replaces the predefined results.
  FieldResult* GetPredefFieldResult(long id);

 protected:
  void ParseResultFromA2iAOutput(const void* output, float resolution, std::vector<std::wstring>& texts,
                                 std::vector<double>& confidences, std::vector<XDocChars*>& characters) override;

 private:
  FieldResultMap m_predefined;
};

class TARN_EXPORT A2iAFieldReaderEngineBase : public A2iAEngineWrapper<a2ia_detail::FieldReaderTraits> {
 public:
  A2iAFieldReaderEngineBase() = default;
  A2iAFieldReaderEngineBase(const A2iAFieldReaderEngineBase&) = default;
  A2iAFieldReaderEngineBase& operator=(const A2iAFieldReaderEngineBase&) = default;

 protected:
  void ParseResultFromA2iAOutput(const void* output, float resolution, std::vector<std::wstring>& texts,
                                 std::vector<double>& confidences, std::vector<XDocChars*>& characters) override;
};

class TARN_EXPORT A2iABaseEngine {
 public:
  A2iABaseEngine() = default;
  A2iABaseEngine(const A2iABaseEngine&) = default;
  A2iABaseEngine& operator=(const A2iABaseEngine&) = default;
  virtual ~A2iABaseEngine() = default;
  virtual bool Activate(std::wstring& error) = 0;
  virtual bool Deactivate(std::wstring& error) = 0;
  // Appends per field output one text, confidence and characters entry (a
  // new collection with one reference for the caller, or null). False with
  // `error` set when a step failed; ZoneRecognizerExceptionA2iA 3006 for an
  // output type the engine wrapper does not handle.
  virtual bool Recognize(std::vector<Image*> images, std::wstring tablePath, std::vector<std::wstring>& texts,
                         std::vector<double>& confidences, std::vector<XDocChars*>& characters,
                         std::wstring& error) = 0;
  virtual FieldResult* GetPredefFieldResult(long id) = 0;
};

class TARN_EXPORT A2iACheckReaderEngine : public A2iABaseEngine {
 public:
  A2iACheckReaderEngine();
  A2iACheckReaderEngine(const A2iACheckReaderEngine& other) : A2iABaseEngine(other) {}
  A2iACheckReaderEngine& operator=(const A2iACheckReaderEngine& other) {
    A2iABaseEngine::operator=(other);
    return *this;
  }
  bool Activate(std::wstring& error) override;
  bool Deactivate(std::wstring& error) override;
  bool Recognize(std::vector<Image*> images, std::wstring tablePath, std::vector<std::wstring>& texts,
                 std::vector<double>& confidences, std::vector<XDocChars*>& characters,
                 std::wstring& error) override;
  FieldResult* GetPredefFieldResult(long id) override;
};

class TARN_EXPORT A2iAFieldReaderEngine : public A2iABaseEngine {
 public:
  A2iAFieldReaderEngine();
  A2iAFieldReaderEngine(const A2iAFieldReaderEngine& other) : A2iABaseEngine(other) {}
  A2iAFieldReaderEngine& operator=(const A2iAFieldReaderEngine& other) {
    A2iABaseEngine::operator=(other);
    return *this;
  }
  bool Activate(std::wstring& error) override;
  bool Deactivate(std::wstring& error) override;
  bool Recognize(std::vector<Image*> images, std::wstring tablePath, std::vector<std::wstring>& texts,
                 std::vector<double>& confidences, std::vector<XDocChars*>& characters,
                 std::wstring& error) override;
  // The FieldReader has no predefined results: always null.
  FieldResult* GetPredefFieldResult(long) override { return nullptr; }
};

// Predefined field ids.
namespace A2iAPredefinedField {
inline constexpr int32_t kCheckAmount = 20000;
inline constexpr int32_t kCheckCurrency = 20001;
inline constexpr int32_t kCheckDate = 20002;
inline constexpr int32_t kCheckPayeeName = 20003;
inline constexpr int32_t kCheckNumber = 20004;
inline constexpr int32_t kCheckCodeline = 20005;
inline constexpr int32_t kCheckMemoline = 20006;
inline constexpr int32_t kCheckSignature = 20007;
inline constexpr int32_t kCheckLine1First = 20008;  // to 20019
inline constexpr int32_t kDepositAmount = 20100;
inline constexpr int32_t kDepositCurrency = 20101;
}  // namespace A2iAPredefinedField

}  // namespace Tarn
