/*
 * Turns a page image into words through one engine that the whole process shares. The wrapper
 * objects only count themselves in and out; RecognizeImage does the work under the mutex. It
 * starts the engine if needed, unpacks the page to bytes, uploads the profile's settings when
 * their key changed, opens a request and copies the words out before closing it. StartEngine,
 * StopEngine and CloseOpened take no lock and rely on the caller holding it. Engine failures come
 * back as false with a text, while a missing module path, a missing vocabulary copy or lack of
 * memory is thrown.
 */
#include "tarn/A2iADREngine.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/stat.h>

#include "tarn/platform/ModuleResources.h"
#include "internal/Resources.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocWord.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

constexpr wchar_t kLibraryTail[] = L"\\Zelkor\\A2iADR30\\Interface\\A2iADocumentReader.dll";
constexpr wchar_t kParameterTail[] = L"\\Zelkor\\A2iADR30\\Parms";
// ReadBuiltInTable finds the module that holds the document table by this name, so it must match
// the file name the library is loaded under.
constexpr wchar_t kOwnSystemName[] = L"CvnA2iADR2.dll";
constexpr size_t kEnvironmentBuffer = 520;  // wide characters, terminator included
constexpr size_t kPathBuffer = 260;         // bytes of the 8-bit parameter folder, terminator included
constexpr int32_t kResultTimeout = 30000;
constexpr int32_t kNoOwnModulePath = 17;
constexpr int32_t kVocabularyCopyMissing = 3;

// StartEngine fills this as a plain array of pointers, so it may hold nothing but function
// pointers.
struct EntryPoints {
  A2iARC_Init_t Init;
  A2iARC_OpenChannel_t OpenChannel;
  A2iARC_OpenDocumentTableMemory_t OpenDocumentTableMemory;
  A2iARC_GetDefaultDocument_t GetDefaultDocument;
  A2iARC_GetInputDocumentAdd_t GetInputDocumentAdd;
  A2iARC_DefineImageByteMemory_t DefineImageByteMemory;
  A2iARC_FreeAllPersistent_t FreeAllPersistent;
  A2iARC_UploadPersistentData_t UploadPersistentData;
  A2iARC_OpenRequest_t OpenRequest;
  A2iARC_GetResult_t GetResult;
  A2iARC_CloseRequest_t CloseRequest;
  A2iARC_CloseDocument_t CloseDocument;
  A2iARC_CloseDocumentTable_t CloseDocumentTable;
  A2iARC_CloseChannel_t CloseChannel;
  A2iARC_GetLastError_t GetLastError;
};
// In the order of the table above, which is also the order of resolution.
constexpr const char* kEntryNames[] = {
    "A2iARC_Init",           "A2iARC_OpenChannel",          "A2iARC_OpenDocumentTableMemory",
    "A2iARC_GetDefaultDocument", "A2iARC_GetInputDocumentAdd", "A2iARC_DefineImageByteMemory",
    "A2iARC_FreeAllPersistent", "A2iARC_UploadPersistentData", "A2iARC_OpenRequest",
    "A2iARC_GetResult",      "A2iARC_CloseRequest",         "A2iARC_CloseDocument",
    "A2iARC_CloseDocumentTable", "A2iARC_CloseChannel",      "A2iARC_GetLastError",
};
// Catches a missing or extra entry but not a wrong order: two swapped names would still compile
// and send calls to the wrong function.
static_assert(sizeof(EntryPoints) == std::size(kEntryNames) * sizeof(void*));

// The one engine of the process.
struct SharedEngine {
  std::mutex mutex;
  // Counts A2iADREngine objects, not starts, so it can be above zero while the engine is stopped.
  int users = 0;
  bool started = false;
  HMODULE module = nullptr;
  EntryPoints entries{};
  int32_t channel = 0;
  A2iARCDocumentTable table{};
  int32_t defaultDocument = 0;
  // Belongs to the engine and is usable from a successful start until the stop; the same structure
  // is filled again for each page.
  A2iARCInputDocument* input = nullptr;
  // The persistent data uploaded to the channel: its key, and the 8-bit
  // vocabulary path the engine was given, kept until the next upload.
  std::wstring uploadedKey;
  std::string uploadedVocabulary;
};

// Made on first use, so a wrapper constructed during another file's static initialisation finds it
// ready.
SharedEngine& Engine() {
  static SharedEngine engine;
  return engine;
}

// Needs the entry points, which CloseOpened clears; afterwards the answer is empty. A failing step
// therefore takes its text before it calls CloseOpened.
std::wstring EngineError(const SharedEngine& e) {
  if (e.entries.GetLastError == nullptr) return {};
  const char* text = e.entries.GetLastError();
  return text == nullptr ? std::wstring() : tarn::platform::FromAnsi(text);
}

// Closes whatever a start opened, in reverse order, and unloads the
// library; the engine is stopped afterwards.
void CloseOpened(SharedEngine& e, bool channel, bool table, bool document) {
  // The closes come before FreeLibrary because their code lies in the library being unloaded. Each
  // flag says that the matching open succeeded.
  if (document) e.entries.CloseDocument(e.defaultDocument);
  if (table) e.entries.CloseDocumentTable(&e.table);
  if (channel) e.entries.CloseChannel(e.channel);
  if (e.module != nullptr) FreeLibrary(e.module);
  e.module = nullptr;
  e.entries = EntryPoints{};
  e.input = nullptr;
  e.defaultDocument = 0;
  e.channel = 0;
  e.uploadedKey.clear();
  e.uploadedVocabulary.clear();
  e.started = false;
}

// The library's own built-in document table, read through its module.
bool ReadBuiltInTable(std::string& text) {
  HMODULE own = GetModuleHandleW(kOwnSystemName);
  wchar_t path[kPathBuffer] = {};
  DWORD length = own == nullptr ? 0 : GetModuleFileNameW(own, path, static_cast<DWORD>(kPathBuffer));
  // A length equal to the buffer size means the path was cut short, so it is refused like 0.
  if (length == 0 || length >= kPathBuffer) throw BaseException(kNoOwnModulePath);
  // The module is already loaded, so this only adds a reference, which FreeLibrary below gives
  // back.
  HMODULE second = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (second == nullptr) return false;
  // FindResourceW reads a name of the form "#105" as the integer id 105.
  const std::wstring name = tarn::platform::FormatW(L"#%d", static_cast<int>(A2iADRText::kTableResource));
  bool found = false;
  if (HRSRC resource = FindResourceW(second, name.c_str(), L"TBL")) {
    const void* bytes = LockResource(LoadResource(second, resource));
    const DWORD size = SizeofResource(second, resource);
    if (bytes != nullptr) {
      // The size is passed because resource data need not end in a zero; the string supplies the
      // terminator that c_str() later hands to the engine.
      text.assign(static_cast<const char*>(bytes), size);
      found = true;
    }
  }
  FreeLibrary(second);
  return found;
}

// The flags given to CloseOpened grow with the steps: none up to a failed channel, the channel for
// a failed table, channel and table for a failed default document, and all three after that.
bool StartEngine(SharedEngine& e, std::wstring& errorText) {
  if (e.started) return true;
  // The common program files folder, as it fits the engine's buffers.
  const std::wstring common = tarn::platform::GetEnv(L"CommonProgramFiles").value_or(L"");
  const std::wstring libraryPath = common + kLibraryTail;
  const std::string parameters = tarn::platform::ToAnsi(common + kParameterTail);
  // Both limits include the terminator, so at most 519 wide characters and 259 parameter bytes
  // pass.
  if (common.size() >= kEnvironmentBuffer || libraryPath.size() >= kEnvironmentBuffer ||
      parameters.size() >= kPathBuffer) {
    errorText = A2iADRString(A2iADRText::kEngineNotLoaded, libraryPath);
    return false;
  }
  // With the altered search path Windows looks for the libraries the engine depends on in the
  // engine's own folder instead of the program's.
  e.module = LoadLibraryExW(libraryPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (e.module == nullptr) {
    errorText = A2iADRString(A2iADRText::kEngineNotLoaded, libraryPath);
    return false;
  }
  void** slots = reinterpret_cast<void**>(&e.entries);
  for (size_t i = 0; i < std::size(kEntryNames); ++i) {
    slots[i] = reinterpret_cast<void*>(GetProcAddress(e.module, kEntryNames[i]));
    if (slots[i] == nullptr) {
      errorText = A2iADRString(A2iADRText::kEngineNotLoaded, libraryPath);
      CloseOpened(e, false, false, false);
      return false;
    }
  }
  if (e.entries.Init(parameters.c_str()) != 0) {
    errorText = EngineError(e);
    CloseOpened(e, false, false, false);
    return false;
  }
  std::string table;
  // ReadBuiltInTable can throw when the library is already loaded; closing before the rethrow
  // keeps a half-started engine from staying behind.
  try {
    if (!ReadBuiltInTable(table)) {
      errorText = L"The built-in document table could not be read.";
      CloseOpened(e, false, false, false);
      return false;
    }
  } catch (...) {
    CloseOpened(e, false, false, false);
    throw;
  }
  if (e.entries.OpenChannel(&e.channel) != 0) {
    errorText = EngineError(e);
    CloseOpened(e, false, false, false);
    return false;
  }
  // CloseOpened leaves the table's contents alone, so a restart would still see the last run's
  // template pointer. Clearing it makes the null test below speak for this open.
  std::memset(&e.table, 0, sizeof e.table);
  if (e.entries.OpenDocumentTableMemory(&e.table, table.c_str()) != 0) {
    errorText = EngineError(e);
    CloseOpened(e, true, false, false);
    return false;
  }
  if (e.entries.GetDefaultDocument(&e.table, &e.defaultDocument) != 0) {
    errorText = EngineError(e);
    CloseOpened(e, true, true, false);
    return false;
  }
  e.input = e.entries.GetInputDocumentAdd(e.defaultDocument);
  if (e.input == nullptr || e.table.persistentTemplate == nullptr) {
    errorText = EngineError(e);
    if (errorText.empty()) errorText = L"The engine gave no input document.";
    CloseOpened(e, true, true, true);
    return false;
  }
  e.uploadedKey.clear();
  e.started = true;
  return true;
}

bool StopEngine(SharedEngine& e, std::wstring& errorText) {
  if (!e.started) return true;
  // Document, table and channel close in the reverse order of StartEngine. Once all three are
  // closed, CloseOpened gets false flags so that it only unloads and resets.
  if (e.entries.CloseDocument(e.defaultDocument) != 0 || e.entries.CloseDocumentTable(&e.table) != 0 ||
      e.entries.CloseChannel(e.channel) != 0) {
    errorText = EngineError(e);
    return false;
  }
  CloseOpened(e, false, false, false);
  return true;
}

// Frees the input document's item array on every way out of a recognition.
struct InputItems {
  explicit InputItems(A2iARCInputDocument* input) : input_(input) {
    input_->itemCount = 0;
    input_->items = new A2iARCInputItem[0];
  }
  ~InputItems() { Clear(); }
  // RecognizeImage calls this early and the destructor calls it again; the null pointer left here
  // makes the second delete do nothing.
  void Clear() {
    delete[] input_->items;
    input_->items = nullptr;
    input_->itemCount = 0;
  }
  InputItems(const InputItems&) = delete;
  InputItems& operator=(const InputItems&) = delete;
  A2iARCInputDocument* input_;
};

// A float coordinate as the engine's integer pixel (toward zero), when it
// is one.
bool ToPixel(float value, int32_t& pixel) {
  // Tested before the cast, because converting a float outside the int32_t range is undefined.
  // 12.9 gives 12, -0.7 gives 0, and 2147483648 is refused.
  if (!std::isfinite(value) || value <= -2147483648.0f || value >= 2147483648.0f) return false;
  pixel = static_cast<int32_t>(value);
  return true;
}

}  // namespace

std::wstring GetFolderFromPath(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? std::wstring() : path.substr(0, at);
}

std::wstring GetFileNameFromPath(const std::wstring& path) {
  const size_t at = path.find_last_of(L"\\/");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

A2iADREngine::A2iADREngine() {
  SharedEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  ++e.users;
}

A2iADREngine::~A2iADREngine() {
  SharedEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  // With two objects, the first destructor leaves a count of 1 and returns; the second reaches 0
  // and stops the engine. A destructor has no caller to tell, so the error text is dropped.
  if (--e.users > 0) return;
  std::wstring ignored;
  StopEngine(e, ignored);
}

bool A2iADREngine::IsEngineStarted() {
  SharedEngine& e = Engine();
  // Can wait until a recognition running on another thread has ended.
  std::lock_guard<std::mutex> lock(e.mutex);
  return e.started;
}

// Adds no user: an engine started here runs until Shutdown or the last wrapper's destructor.
bool A2iADREngine::Init(std::wstring& errorText) {
  SharedEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  return StartEngine(e, errorText);
}

// Stops the engine however many users remain; the next recognition starts it again.
bool A2iADREngine::Shutdown(std::wstring& errorText) {
  SharedEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  return StopEngine(e, errorText);
}

std::wstring A2iADREngine::LastErrorText() {
  SharedEngine& e = Engine();
  return EngineError(e);
}

std::wstring A2iADREngine::WideFromEngineText(const char* text, size_t length) {
  if (text == nullptr || length == 0) return {};
  return tarn::platform::FromAnsi(std::string_view(text, strnlen(text, length)));
}

uint32_t A2iADREngine::ScoreLimit(double threshold) {
  // The 0.1 makes up for products that land just below a whole number. A threshold of 0.3 gives
  // 300.1, cut to 300, so a score of 300 passes and 299 does not.
  const double scaled = std::trunc(threshold * 1000.0 + 0.1);
  // NaN and values too large for 32 bits get the highest limit, since converting them would be
  // undefined.
  if (std::isnan(scaled) || scaled >= 4294967296.0) return UINT32_MAX;
  if (scaled <= -2147483648.0) return 0x80000000u;
  // As a 32-bit integer taken unsigned: -1 is the highest limit.
  return static_cast<uint32_t>(static_cast<int64_t>(scaled));
}

bool A2iADREngine::CollectWords(const A2iARCResult& result, std::vector<XDocWord*>& words, double threshold) {
  if (result.wordCount > kMaxResultWords || (result.wordCount > 0 && result.words == nullptr)) return false;
  const uint32_t limit = ScoreLimit(threshold);
  for (uint32_t i = 0; i < result.wordCount; ++i) {
    const A2iARCWord& record = result.words[i];
    if (record.score < limit || record.text == nullptr) continue;
    const std::wstring text = WideFromEngineText(record.text, std::strlen(record.text));
    if (text.empty()) continue;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!ToPixel(record.left, left) || !ToPixel(record.top, top) || !ToPixel(record.right, right) ||
        !ToPixel(record.bottom, bottom))
      continue;
    // The edges are inclusive, hence the + 1: left 10 and right 19 give a width of 10. The sum is
    // done in 64 bits because edges far apart would overflow 32.
    const int64_t width = int64_t(right) - left + 1;
    const int64_t height = int64_t(bottom) - top + 1;
    if (width > INT32_MAX || height > INT32_MAX || width < INT32_MIN || height < INT32_MIN) continue;
    XDocWord* word = XDocWord::Create();
    word->SetText(text);
    word->SetLeft(left);
    word->SetTop(top);
    word->SetWidth(static_cast<int32_t>(width));
    word->SetHeight(static_cast<int32_t>(height));
    word->SetRightToLeft(false);
    try {
      words.push_back(word);
    } catch (...) {
      // Until push_back succeeds the reference belongs to this function; after that the vector's
      // owner must release it.
      word->Release();
      throw;
    }
  }
  return true;
}

std::wstring A2iADREngine::VocabularyKey(const PageRecogProfileA2iADR* profile) {
  const std::wstring path = profile->GetVocabulary();
  uint32_t time = 0;
  struct stat status {};
  // The time is that of the file the user chose, not of the project's copy, and stays 0 when the
  // file cannot be read. Language 1, D:\names.txt and time 5000 give "1|D:\names.txt|5000", so an
  // edited file changes the key and is uploaded again.
  if (!path.empty() && ::stat(tarn::platform::ToNativePath(path).c_str(), &status) == 0)
    time = static_cast<uint32_t>(static_cast<uint64_t>(status.st_mtime) & 0xFFFFFFFFu);
  std::wstring key = tarn::platform::FormatW(L"%d|%s|%d", static_cast<int>(profile->GetLanguage()), path.c_str(),
                                             static_cast<int>(static_cast<int32_t>(time)));
  if (key.size() > 511) key.resize(511);
  return key;
}

std::unique_ptr<uint8_t[]> A2iADREngine::BuildPixelBytes(const Image* image, uint32_t& width, uint32_t& height) {
  // The bitonal form: the image itself when it is bitonal, else a
  // binarized copy, so that the caller's page keeps its colours.
  const Image* bitonal = image;
  Image* converted = nullptr;
  if (!image->IsBinary()) {
    converted = image->Clone(true);
    converted->BinarizeWithNivra();
    bitonal = converted;
  }
  // Releases the binarized copy on return and when the allocation below throws. For a page that is
  // already bitonal the pointer is null, and the caller's image keeps its reference.
  struct Drop {
    Image* image;
    ~Drop() {
      if (image != nullptr) image->Release();
    }
  } drop{converted};
  width = bitonal->GetImageWidth();
  height = bitonal->GetImageHeight();
  const size_t count = size_t(width) * size_t(height);
  // An empty image still gets one byte, and a failed allocation gives null instead of
  // std::bad_alloc, so that it can be reported as a BaseException.
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count == 0 ? 1 : count]);
  if (!bytes) throw BaseException(ErrorId::kOutOfMemory);
  // Eight pixels of a byte at a time, the first pixel in the top bit.
  static constexpr auto kUnpacked = [] {
    // One row of eight bytes for each byte value, built at compile time: 0xA0 becomes 1, 0, 1, 0,
    // 0, 0, 0, 0.
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (int b = 0; b < 256; ++b)
      for (int k = 0; k < 8; ++k) table[b][k] = static_cast<uint8_t>((b >> (7 - k)) & 1);
    return table;
  }();
  // A width of 19 gives 2 whole bytes and a rest of 3, taken from the top three bits of the third
  // byte.
  const uint32_t whole = width / 8;
  const uint32_t rest = width % 8;
  for (uint32_t y = 0; y < height; ++y) {
    const unsigned char* row = bitonal->GetRow(y);
    uint8_t* out = bytes.get() + size_t(y) * width;
    for (uint32_t b = 0; b < whole; ++b, out += 8) std::memcpy(out, kUnpacked[row[b]].data(), 8);
    for (uint32_t k = 0; k < rest; ++k) out[k] = kUnpacked[row[whole]][k];
  }
  return bytes;
}

bool A2iADREngine::RecognizeImage(Image* image, PageRecogProfileA2iADR* profile, bool /*detectOrientation*/,
                                  std::vector<XDocWord*>& words, std::wstring& errorText) {
  SharedEngine& e = Engine();
  std::lock_guard<std::mutex> lock(e.mutex);
  // StartEngine and not Init, because the lock is already held and one thread cannot lock a
  // std::mutex twice.
  if (!StartEngine(e, errorText)) return false;
  uint32_t width = 0, height = 0;
  std::unique_ptr<uint8_t[]> pixels = BuildPixelBytes(image, width, height);
  const std::string imageName = tarn::platform::ToAnsi(image->GetFileName());
  e.input->imageName = imageName.c_str();
  // Declared after imageName and so destroyed before it: the shared input never keeps the address
  // of a freed string.
  struct NameReset {
    A2iARCInputDocument* input;
    ~NameReset() { input->imageName = nullptr; }
  } nameReset{e.input};
  // The engine takes the height before the width.
  if (e.entries.DefineImageByteMemory(e.input, pixels.get(), static_cast<int32_t>(height),
                                      static_cast<int32_t>(width)) != 0) {
    errorText = EngineError(e);
    return false;
  }
  e.input->imageFormat = 2;
  e.input->resolution = static_cast<int32_t>(image->GetXResolution());
  e.input->rotation = 0;
  InputItems items(e.input);
  e.input->pageCount = 1;
  e.input->imageCount = 1;

  // Runs before the upload, which throws if an open project lacks its copy of the vocabulary.
  profile->CopyVocabularyToProjectFolder();
  const std::wstring key = VocabularyKey(profile);
  if (key != e.uploadedKey) {
    if (e.entries.FreeAllPersistent(e.channel) != 0) {
      errorText = EngineError(e);
      return false;
    }
    // The channel now holds no settings, so the key goes at once. If the upload fails or the copy
    // is missing, the next page finds a different key and uploads again, even for an unchanged
    // profile.
    e.uploadedKey.clear();
    A2iARCPersistentData block;
    // Filled in on a copy, so the table's template stays unchanged. Without a vocabulary, the kind
    // and path keep the template's values.
    std::memcpy(&block, e.table.persistentTemplate, sizeof block);
    block.language = profile->GetLanguage();
    std::string vocabulary;
    if (!profile->GetVocabulary().empty()) {
      std::wstring path = profile->GetVocabulary();
      // With a project open the engine is given the project's copy: D:\lists\names.txt becomes
      // names.txt in the project's vocabulary folder. Without one the chosen path is used as it
      // is.
      if (!RecogCache::GetProjectFilePath().empty()) {
        path = PageRecogProfileA2iADR::PathCombineW(PageRecogProfileA2iADR::ProjectVocabularyFolder(),
                                                    GetFileNameFromPath(profile->GetVocabulary()));
        if (!TarnFileExists(path)) throw BaseException(kVocabularyCopyMissing, path);
      }
      vocabulary = tarn::platform::ToAnsi(path);
      block.vocabularyKind = 2;
      block.vocabularyPath = vocabulary.c_str();
    }
    if (e.entries.UploadPersistentData(&block, e.channel) != 0) {
      errorText = EngineError(e);
      return false;
    }
    // The engine may keep the path; it stays until the next upload.
    e.uploadedVocabulary = std::move(vocabulary);
    e.uploadedKey = key;
  }
  int32_t request = 0;
  if (e.entries.OpenRequest(e.channel, &request, e.input) != 0) {
    errorText = EngineError(e);
    return false;
  }
  // The page bytes are needed up to OpenRequest; they and the item array are freed before the wait
  // for the result.
  pixels.reset();
  items.Clear();
  A2iARCResult result;
  std::memset(&result, 0, sizeof result);
  if (e.entries.GetResult(e.channel, &request, &result, kResultTimeout) != 0) {
    // Read before CloseRequest, so that a failure of the close cannot replace the text.
    errorText = EngineError(e);
    e.entries.CloseRequest(e.channel, request);
    return false;
  }
  bool readable = false;
  // The words are copied while the request is open, because the engine's records are valid only
  // until it is closed. An exception must close it too, or it would stay open on the shared
  // channel.
  try {
    readable = CollectWords(result, words, profile->GetThreshold());
  } catch (...) {
    e.entries.CloseRequest(e.channel, request);
    throw;
  }
  if (!readable) {
    errorText = L"The engine's result holds a word list that cannot be read.";
    e.entries.CloseRequest(e.channel, request);
    return false;
  }
  if (e.entries.CloseRequest(e.channel, request) != 0) {
    errorText = EngineError(e);
    return false;
  }
  return true;
}

}  // namespace Tarn
