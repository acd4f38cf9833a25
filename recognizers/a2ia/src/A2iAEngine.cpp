// The A2iA engine wrappers and facades (see tarn/A2iAEngine.h).
#include "tarn/A2iAEngine.h"

#include <cstring>
#include <memory>
#include <new>

#include "internal/A2iAEngineRegistry.h"
#include "internal/A2iAResults.h"
#include "internal/Resources.h"
#include "tarn/Image.h"
#include "tarn/XDocChars.h"
#include "tarn/a2ia/A2iARC.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Text.h"

namespace Tarn {

namespace a2ia_detail {

// Binds A2iAEngineWrapper to the CheckReader: its record types, library, parameter folder, timeout
// and whether the country switches apply. The two engines lay out their records differently, so
// pairing the wrong record with a library would put fields at the wrong offsets.
struct CheckReaderTraits {
  using Input = tarn::a2ia::check_reader::_A2iARC_Input;
  using Output = tarn::a2ia::check_reader::_A2iARC_Output;
  // A suffix, not a full path: InstallPath puts the common program files folder in front of it.
  static constexpr const wchar_t* kLibrary = L"\\Zelkor\\A2iA343\\CheckReader\\Interface\\A2iACheckReader.dll";
  static constexpr const wchar_t* kParameters = L"\\Zelkor\\A2iA343\\CheckReader\\Parms\\Pwd\\Parms";
  // Handed unchanged to A2iARC_GetResult as its timeout; the FieldReader passes ten times this
  // value.
  static constexpr int32_t kTimeout = 60000;
  static constexpr bool kCountrySwitches = true;
};

// The same set of names as in CheckReaderTraits, because the wrapper template reads them by name
// for either engine.
struct FieldReaderTraits {
  using Input = tarn::a2ia::field_reader::_A2iARC_Input;
  using Output = tarn::a2ia::field_reader::_A2iARC_Output;
  static constexpr const wchar_t* kLibrary = L"\\Zelkor\\A2iA343\\FieldReader\\Interface\\A2iAFieldReader.dll";
  static constexpr const wchar_t* kParameters = L"\\Zelkor\\A2iA343\\FieldReader\\Parms\\PwdWW\\Parms";
  static constexpr int32_t kTimeout = 600000;
  static constexpr bool kCountrySwitches = false;
};

}  // namespace a2ia_detail

namespace {

using namespace tarn::a2ia;

// Paths are built in buffers of 260 characters.
constexpr size_t kMaxPath = 260;
constexpr const wchar_t* kFirstPageEmpty = L"The first page must not be empty!";

// The order must match kEntryPointNames: GetProcAddresses fills the slots by position and Entry
// reads them by these values. kOpenRequest is 5, for example, and name 5 is A2iARC_OpenRequest. A
// changed order would call a function through another one's signature.
enum Slot {
  kInit, kOpenChannel, kOpenChannelExt, kOpenDocumentTableMemory, kOpenDocumentTable, kOpenRequest,
  kDefineImageByteMemory, kGetDefaultDocument, kGetInputDocumentAdd, kGetResult, kGetLastError,
  kCloseRequest, kCloseDocument, kCloseDocumentTable, kCloseChannel
};

// The slots are untyped, so nothing checks that Fn belongs to the slot; each call must name the
// function type of the entry point it asks for.
template <typename Fn>
Fn Entry(const A2iAEntryPoints& entries, Slot slot) {
  return reinterpret_cast<Fn>(entries.slots[slot]);
}

// When the environment variable is not set the result is the bare suffix, which then fails or
// succeeds in the load like any other path.
std::wstring InstallPath(const wchar_t* suffix) {
  return tarn::platform::GetEnv(L"CommonProgramFiles").value_or(std::wstring()) + suffix;
}

}  // namespace

// The static members exist once for each Traits type, so the two engines have separate flags,
// module handles, channel ids and locks.
template <class Traits>
bool A2iAEngineWrapper<Traits>::m_bActive = false;
// True from a successful A2iARC_Init until the library is unloaded.
template <class Traits>
bool A2iAEngineWrapper<Traits>::m_bInitialized = false;
template <class Traits>
HMODULE A2iAEngineWrapper<Traits>::m_dllHandle = nullptr;
template <class Traits>
uint32_t A2iAEngineWrapper<Traits>::m_sessionID = 0;
// Guards the state of one engine. It is not recursive, so code that already holds it must call the
// Locked variants.
template <class Traits>
constinit std::mutex A2iAEngineWrapper<Traits>::s_mutex;

// Takes the lock and leaves the work to ActivateLocked, which RecognizeLocked also calls while it
// holds the same lock.
template <class Traits>
bool A2iAEngineWrapper<Traits>::Activate(std::wstring& error) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return ActivateLocked(error);
}

// Loads the library, resolves its entry points and initialises the engine, in that order.
// m_bActive is set last, so a failure at any step leaves the engine inactive and the next call
// starts again. The caller must hold s_mutex.
template <class Traits>
bool A2iAEngineWrapper<Traits>::ActivateLocked(std::wstring& error) {
  if (m_bActive) return true;
  const std::wstring path = InstallPath(Traits::kLibrary);
  // A path that does not fit the engine's path buffer is not loadable.
  if (path.size() >= kMaxPath) {
    error = A2iAString(A2iAText::kCouldNotLoad, path);
    return false;
  }
  // The altered search path makes Windows look for the library's own dependencies in the library's
  // folder instead of the folder of the running program. It needs a full path to work.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    error = A2iAString(A2iAText::kCouldNotLoad, path);
    return false;
  }
  // The handle is stored before the entry points are known; giveBack clears it again when a later
  // step fails.
  m_dllHandle = module;
  // A library that cannot be used is given back at once: nothing refers to
  // it, and the next activation loads it afresh.
  const auto giveBack = [&] {
    FreeLibrary(module);
    m_dllHandle = nullptr;
    m_bInitialized = false;
    m_entries = A2iAEntryPoints{};
  };
  if (!GetProcAddresses(module, path, error)) {
    giveBack();
    return false;
  }
  // The engine takes an 8-bit path. A folder that is too long is cut to 259 bytes, which leaves
  // room for the closing zero, whereas a library path that is too long is refused above.
  std::string folder = tarn::platform::ToAnsi(InstallPath(Traits::kParameters));
  if (folder.size() >= kMaxPath) folder.resize(kMaxPath - 1);
  // One initialisation is enough for a loaded library; Deactivate and giveBack clear the flag
  // because they unload it.
  if (!m_bInitialized) {
    if (Entry<A2iARC_InitFn>(m_entries, kInit)(folder.c_str()) != 0) {
      // The text must be fetched before giveBack, which unloads the library and empties the slot
      // that GetLastErrorDescription calls through.
      error = GetLastErrorDescription();
      m_bActive = false;
      giveBack();
      return false;
    }
    m_bInitialized = true;
  }
  m_bActive = true;
  return true;
}

// Unloads the library, waiting on the lock for a running recognition to end. An inactive engine is
// left as it is, and the result is true in both cases. A later Recognize activates the engine
// again by itself.
template <class Traits>
bool A2iAEngineWrapper<Traits>::Deactivate(std::wstring& /*error*/) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (m_bActive) {
    FreeLibrary(m_dllHandle);
    m_dllHandle = nullptr;
    m_bActive = false;
    // The engine's state went with its library: the next load initialises.
    m_bInitialized = false;
  }
  return true;
}

// Stops at the first name the library does not export. The error text gives the library path, not
// the missing name. Slots filled up to then stay filled until giveBack in ActivateLocked clears
// them.
template <class Traits>
bool A2iAEngineWrapper<Traits>::GetProcAddresses(HMODULE module, const std::wstring& path, std::wstring& error) {
  for (size_t slot = 0; slot < std::size(kEntryPointNames); ++slot) {
    FARPROC address = GetProcAddress(module, kEntryPointNames[slot]);
    if (address == nullptr) {
      error = A2iAString(A2iAText::kCouldNotLoad, path);
      return false;
    }
    m_entries.slots[slot] = reinterpret_cast<void*>(address);
  }
  return true;
}

// An empty slot or a null text gives an empty string, so the result can be appended to another
// message without a check.
template <class Traits>
std::wstring A2iAEngineWrapper<Traits>::GetLastErrorDescription() const {
  auto getLastError = Entry<A2iARC_GetLastErrorFn>(m_entries, kGetLastError);
  if (getLastError == nullptr) return std::wstring();
  const char* text = getLastError();
  return text == nullptr ? std::wstring() : tarn::platform::FromAnsi(text);
}

// Holds the lock for the whole recognition, so calls to the same engine run one after another. The
// other engine has its own lock and can run at the same time.
template <class Traits>
bool A2iAEngineWrapper<Traits>::Recognize(std::vector<Image*> images, std::wstring tablePath,
                                          std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                          std::vector<XDocChars*>& characters, std::wstring& error) {
  std::lock_guard<std::mutex> lock(s_mutex);
  return RecognizeLocked(images, tablePath, texts, confidences, characters, error);
}

// Opens channel, document table, default document and request, waits for the result, has the
// engine-specific ParseResultFromA2iAOutput convert it, and closes everything. Each step needs the
// id the earlier ones returned. Failing engine calls give false with a text in error; exceptions
// from the conversions pass through, and the destructors still clean up. The caller must hold
// s_mutex.
template <class Traits>
bool A2iAEngineWrapper<Traits>::RecognizeLocked(std::vector<Image*>& images, const std::wstring& tablePath,
                                                std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                                std::vector<XDocChars*>& characters, std::wstring& error) {
  using Input = typename Traits::Input;
  using Output = typename Traits::Output;
  // Without a first image there is no resolution and nothing to read.
  if (images.empty() || images[0] == nullptr) {
    error = kFirstPageEmpty;
    return false;
  }
  // Covers the first call as well as a call after Deactivate, so callers need not activate the
  // engine first.
  if (!m_bActive && !ActivateLocked(error)) return false;
  const A2iAEntryPoints& e = m_entries;

  // The engine objects of this call, closed in reverse order on every way
  // out; Close(true) reports the first failing close.
  struct Opened {
    const A2iAEntryPoints& e;
    uint32_t channel = 0;
    A2iARC_Id table = 0, document = 0, request = 0;
    // The flags, not the ids, tell what is open. A flag is set after its open call has returned 0,
    // so a failed open is not followed by a close.
    bool hasChannel = false, hasTable = false, hasDocument = false, hasRequest = false;
    // Each close call stands before "&& ok", so it runs even when an earlier close has failed.
    // Clearing the flags makes a second run harmless: after an explicit Close the destructor finds
    // nothing to do.
    bool Close() {
      bool ok = true;
      if (hasRequest) ok = Entry<A2iARC_CloseRequestFn>(e, kCloseRequest)(channel, request) == 0 && ok;
      hasRequest = false;
      if (hasDocument) ok = Entry<A2iARC_CloseDocumentFn>(e, kCloseDocument)(document) == 0 && ok;
      hasDocument = false;
      if (hasTable) ok = Entry<A2iARC_CloseDocumentTableFn>(e, kCloseDocumentTable)(&table) == 0 && ok;
      hasTable = false;
      if (hasChannel) ok = Entry<A2iARC_CloseChannelFn>(e, kCloseChannel)(channel) == 0 && ok;
      hasChannel = false;
      return ok;
    }
    ~Opened() { Close(); }
  } opened{e};

  // Reads the engine's text at the failing step. The return expression is evaluated before the
  // destructor of opened runs, so the closing calls cannot replace the text first.
  const auto engineError = [&] {
    error = GetLastErrorDescription();
    return false;
  };
  // The channel id goes into the shared m_sessionID, which is one more reason to let one
  // recognition run at a time; opened keeps its own copy for closing.
  if (Entry<A2iARC_OpenChannelFn>(e, kOpenChannel)(&m_sessionID) != 0) return engineError();
  opened.channel = m_sessionID;
  opened.hasChannel = true;
  const std::string table8 = tarn::platform::ToAnsi(tablePath);
  if (Entry<A2iARC_OpenDocumentTableFn>(e, kOpenDocumentTable)(&opened.table, table8.c_str()) != 0)
    return engineError();
  opened.hasTable = true;
  if (Entry<A2iARC_GetDefaultDocumentFn>(e, kGetDefaultDocument)(&opened.table, &opened.document) != 0)
    return engineError();
  opened.hasDocument = true;
  // The input record belongs to the engine and is filled in place, not freed here. Fields that are
  // not written, such as country, keep the values they have in the default document.
  auto* input = static_cast<Input*>(Entry<A2iARC_GetInputDocumentAddFn>(e, kGetInputDocumentAdd)(opened.document));
  if (input == nullptr) return engineError();

  // The pixel blocks and the extra-image array live until the request is open.
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::unique_ptr<A2iARC_ExtraImage[]> extras;
  struct ReleaseMemory {
    Input* input;
    // The record outlives this block, so the address of the extra-image array is taken out of it
    // before the array is freed. This also happens on the early returns inside the block.
    ~ReleaseMemory() {
      input->extraImages = nullptr;
      input->extraImageCount = 0;
    }
  };
  std::string fileName;
  float resolution = 0.0f;
  {
    ReleaseMemory release{input};
    for (size_t i = 0; i < images.size(); ++i) {
      const Image* image = images[i];
      // A missing later page keeps its entry, so the pages behind it do not move up: with pages A,
      // null, C, extras[0] is blank and extras[1] is C. Size, resolution and pixel address stay
      // zero. The array exists by now because page 0 was checked above and allocates it.
      if (image == nullptr) {
        A2iARC_ExtraImage& entry = extras[i - 1];
        entry.format = 2;
        entry.present = 1;
        entry.depth = 2;
        entry.storage = 2;
        continue;
      }
      blocks.emplace_back(a2ia_detail::ConvertImageToGrayScale(*image));
      uint8_t* bytes = blocks.back().get();
      const auto width = static_cast<int32_t>(image->GetImageWidth());
      const auto height = static_cast<int32_t>(image->GetImageHeight());
      if (i == 0) {
        fileName = tarn::platform::ToAnsi(image->GetFileName());
        input->imageFileName = fileName.c_str();
        resolution = image->GetXResolution();
        if (Entry<A2iARC_DefineImageByteMemoryFn>(e, kDefineImageByteMemory)(input, bytes, height, width) != 0)
          return engineError();
        input->firstImageDepth = 2;
        // The engine gets whole dpi, 200 for 200.5, while the unrounded value is kept for
        // converting boxes to pixels.
        input->resolution = static_cast<int32_t>(resolution);
        input->firstImageOrigin = 0;
        input->firstImageSet = 1;
        // The trailing parentheses zero the entries, which the blank pages rely on. With a single
        // page the array has no entries, and the record gets a null address and a count of 0.
        extras.reset(new A2iARC_ExtraImage[images.size() - 1]());
        input->extraImages = images.size() > 1 ? extras.get() : nullptr;
        input->extraImageCount = static_cast<int32_t>(images.size() - 1);
      } else {
        A2iARC_ExtraImage& entry = extras[i - 1];
        entry.format = 2;
        entry.present = 1;
        entry.depth = 2;
        entry.resolution = static_cast<int32_t>(image->GetXResolution());
        entry.storage = 2;
        entry.height = height;
        entry.width = width;
        entry.pixels = bytes;
        entry.size = height * width;
      }
    }
    input->imagesReady = 1;
    // The condition must be resolved at compile time: the FieldReader input has no country fields,
    // so the call would not compile for it.
    if constexpr (Traits::kCountrySwitches) a2ia_detail::ApplyCountrySwitches(*input);
    if (Entry<A2iARC_OpenRequestFn>(e, kOpenRequest)(m_sessionID, &opened.request, input) != 0) {
      return engineError();
    }
    opened.hasRequest = true;
  }
  blocks.clear();
  extras.reset();

  // make_unique zeroes the record, so an array address or count the engine does not write reads as
  // null or 0, which the parsers take as no entries.
  auto output = std::make_unique<Output>();
  int32_t unread = 0;
  if (Entry<A2iARC_GetResultFn>(e, kGetResult)(m_sessionID, &unread, output.get(), Traits::kTimeout) != 0) {
    error = A2iAString(A2iAText::kNotProcessed) + GetLastErrorDescription();
    return false;
  }
  // Must run before the request is closed, because the output record holds addresses of texts and
  // arrays and not the data itself.
  ParseResultFromA2iAOutput(output.get(), resolution, texts, confidences, characters);
  // A failing close makes the whole call fail, although the result vectors have been filled by
  // then.
  if (!opened.Close()) return engineError();
  return true;
}

// The member functions are defined in this source file, so both versions are instantiated here for
// other sources to link against.
template class A2iAEngineWrapper<a2ia_detail::CheckReaderTraits>;
template class A2iAEngineWrapper<a2ia_detail::FieldReaderTraits>;

// The record comes as an untyped address because its type depends on the engine; the cast must
// match CheckReaderTraits::Output. Besides the three vectors this fills m_predefined with the
// values of the cheque or deposit ticket.
void A2iACheckReaderEngineBase::ParseResultFromA2iAOutput(const void* output, float resolution,
                                                          std::vector<std::wstring>& texts,
                                                          std::vector<double>& confidences,
                                                          std::vector<XDocChars*>& characters) {
  a2ia_detail::Results out{texts, confidences, characters};
  a2ia_detail::ParseCheckReaderOutput(*static_cast<const check_reader::_A2iARC_Output*>(output), resolution, out,
                                      m_predefined);
}

// Looks in the results that the latest cheque or deposit ticket left behind and gives null for an
// id that was not stored. No reference is added for the caller, and the next such recognition
// clears the map.
FieldResult* A2iACheckReaderEngineBase::GetPredefFieldResult(long id) {
  const auto it = m_predefined.find(static_cast<int32_t>(id));
  return it == m_predefined.end() ? nullptr : it->second;
}

// FieldReader output has no predefined part, so only the three vectors are filled.
void A2iAFieldReaderEngineBase::ParseResultFromA2iAOutput(const void* output, float resolution,
                                                          std::vector<std::wstring>& texts,
                                                          std::vector<double>& confidences,
                                                          std::vector<XDocChars*>& characters) {
  a2ia_detail::Results out{texts, confidences, characters};
  a2ia_detail::ParseFieldReaderOutput(*static_cast<const field_reader::_A2iARC_Output*>(output), resolution, out);
}

// ---- The process-wide wrappers and the facades ----------------------------

namespace a2ia_detail {
namespace {
// Guards the two pointers below, not the engines, which have their own locks.
constinit std::mutex g_wrapperMutex;
constinit A2iACheckReaderEngineBase* g_checkReader = nullptr;
constinit A2iAFieldReaderEngineBase* g_fieldReader = nullptr;
}  // namespace

// Creates the wrapper at the first call and returns the same one afterwards. The reference is good
// until ReleaseEngineWrappers deletes the object.
A2iACheckReaderEngineBase& CheckReaderWrapper() {
  std::lock_guard<std::mutex> lock(g_wrapperMutex);
  if (g_checkReader == nullptr) g_checkReader = new A2iACheckReaderEngineBase();
  return *g_checkReader;
}

A2iAFieldReaderEngineBase& FieldReaderWrapper() {
  std::lock_guard<std::mutex> lock(g_wrapperMutex);
  if (g_fieldReader == nullptr) g_fieldReader = new A2iAFieldReaderEngineBase();
  return *g_fieldReader;
}

// Unloads each engine before its wrapper is deleted. No call may still be using a wrapper here.
// The pointers are reset, so a later use would build new wrappers.
void ReleaseEngineWrappers() {
  std::lock_guard<std::mutex> lock(g_wrapperMutex);
  std::wstring ignored;
  if (g_checkReader != nullptr) {
    g_checkReader->Deactivate(ignored);
    delete g_checkReader;
    g_checkReader = nullptr;
  }
  if (g_fieldReader != nullptr) {
    g_fieldReader->Deactivate(ignored);
    delete g_fieldReader;
    g_fieldReader = nullptr;
  }
}

}  // namespace a2ia_detail

// The facade passes its calls to the process-wide wrapper, which this constructor creates if
// needed. All facades therefore share one engine: Deactivate through one of them unloads it for
// the others too.
A2iACheckReaderEngine::A2iACheckReaderEngine() { a2ia_detail::CheckReaderWrapper(); }
bool A2iACheckReaderEngine::Activate(std::wstring& error) { return a2ia_detail::CheckReaderWrapper().Activate(error); }
bool A2iACheckReaderEngine::Deactivate(std::wstring& error) {
  return a2ia_detail::CheckReaderWrapper().Deactivate(error);
}
bool A2iACheckReaderEngine::Recognize(std::vector<Image*> images, std::wstring tablePath,
                                      std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                      std::vector<XDocChars*>& characters, std::wstring& error) {
  return a2ia_detail::CheckReaderWrapper().Recognize(images, tablePath, texts, confidences, characters, error);
}
FieldResult* A2iACheckReaderEngine::GetPredefFieldResult(long id) {
  return a2ia_detail::CheckReaderWrapper().GetPredefFieldResult(id);
}

// Works like the CheckReader facade, on the FieldReader's own wrapper.
A2iAFieldReaderEngine::A2iAFieldReaderEngine() { a2ia_detail::FieldReaderWrapper(); }
bool A2iAFieldReaderEngine::Activate(std::wstring& error) { return a2ia_detail::FieldReaderWrapper().Activate(error); }
bool A2iAFieldReaderEngine::Deactivate(std::wstring& error) {
  return a2ia_detail::FieldReaderWrapper().Deactivate(error);
}
bool A2iAFieldReaderEngine::Recognize(std::vector<Image*> images, std::wstring tablePath,
                                      std::vector<std::wstring>& texts, std::vector<double>& confidences,
                                      std::vector<XDocChars*>& characters, std::wstring& error) {
  return a2ia_detail::FieldReaderWrapper().Recognize(images, tablePath, texts, confidences, characters, error);
}

}  // namespace Tarn
