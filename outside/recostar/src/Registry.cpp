// StdApiRegistry.dll of the stand-in engine: the exported StdApi entry points
// over the object model (Objects.h), the XML reader and writer (Xml.h), the
// error handlers, the class factories of the engine libraries loaded by short
// name, and the scripted run of a job (Script.h, Record.h).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "EngineLibraryExports.h"
#include "Objects.h"
#include "Record.h"
#include "Script.h"
#include "Xml.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar_standin/StandIn.h"

namespace tarn::recostar_standin {

namespace {

// The state shared by all exported functions of this library. Handlers are borrowed: no reference
// is taken, so a handler must stay alive until it is unregistered. Factories are owned and
// released when the registry is destroyed.
struct Registry {
  std::vector<stdapi::IErrorHandler*> handlers;
  std::vector<stdapi::IClassFactory*> factories;  // one reference each
  std::vector<std::string> loadedLibraries;       // lower-case short names
  std::string libraryPath;
  int libraryPathSets = 0;
  int runs = 0;

  ~Registry() {
    for (stdapi::IClassFactory* factory : factories) factory->Release();
  }
};

Registry& State() {
  static Registry registry;
  return registry;
}

void RaiseMessage(stdapi::IObject* message) {
  // The loop runs over a copy because a handler may register or unregister handlers while it is
  // being called, which would invalidate iterators into the shared list. Such a change takes
  // effect from the next message.
  const std::vector<stdapi::IErrorHandler*> handlers = State().handlers;
  for (stdapi::IErrorHandler* handler : handlers) handler->HandleError(message);
}

void RaiseText(int32_t category, stdapi::IObject* source, int32_t id, const char* text) {
  // Passing false adopts the reference the new message was made with, so the message is dropped
  // once all handlers have returned. A handler that wants to keep it must take its own reference.
  // Null text becomes "" because a std::string cannot be built from null.
  Ref message(CreateMessage(category, source, id, text != nullptr ? text : ""), false);
  RaiseMessage(message.get());
}

// Raises the scripted failure of a step; true when the step is to refuse.
bool Refuses(const Script& script, const std::string& step, stdapi::IObject* source) {
  // A script that could not be read refuses every step that asks here, whatever its name, and this
  // comes before the lookup of a scripted failure. The message is then fatal rather than an
  // ordinary error.
  if (!script.error.empty()) {
    RaiseText(stdapi::kCategoryFatal, source, kMessageBadScript, script.error.c_str());
    return true;
  }
  const ScriptFailure* failure = script.FailureFor(step);
  if (failure == nullptr) return false;
  // A failure without its own text gets one from the step name, for example "Work refused."
  const std::string text = failure->text.empty() ? step + " refused." : failure->text;
  RaiseText(stdapi::kCategoryError, source, failure->id, text.c_str());
  return true;
}

// Hooks answer true to go on, the opposite of Refuses, hence the negation here and in InitHook.
bool CheckRequirementsHook(stdapi::IObject* op) {
  return !Refuses(LoadScript(), "CheckRequirements", op);
}

bool InitHook(stdapi::IObject* op) { return !Refuses(LoadScript(), "Init", op); }

// The order decides what a caller sees. A scripted refusal comes before anything else, then the
// scripted messages go out, even when the input turns out to be unusable, and only a run with a
// proper image is counted and recorded. The result is made last, so a run whose record fails hands
// out none.
bool WorkHook(stdapi::IObject* op, stdapi::IObject* input, stdapi::IObject** result) {
  const Script script = LoadScript();
  if (Refuses(script, "Work", op)) return false;
  for (const ScriptMessage& message : script.messages) {
    RaiseText(message.category, op, message.id, message.text.c_str());
  }
  if (input == nullptr || !input->IsKindOf(stdapi::kKindWorkItem)) {
    RaiseText(stdapi::kCategoryError, op, kMessageRefused, "No image work item to recognise.");
    return false;
  }
  // The counter is raised before the record is built, so the first run is number 1. A run uses up
  // its number even when no record file is named or the writing fails.
  if (!AppendRunRecord(DescribeRun(++State().runs, op, input))) {
    RaiseText(stdapi::kCategoryError, op, kMessageRefused, "The job record cannot be written.");
    return false;
  }
  // The run still succeeds here, but the out reference is left as it was.
  if (script.noResult) return true;
  // The document is copied to the heap because the local script ends with this call while the
  // result may live on. GiveOut then passes the new result's reference to the caller.
  GiveOut(result, CreateResult(std::make_shared<ScriptDocument>(script.document), input));
  return true;
}

// Set up when the library is loaded.
[[maybe_unused]] const bool g_hooked = [] {
  SetRaiseHook(&RaiseText);
  SetOperatorHooks(OperatorHooks{&CheckRequirementsHook, &InitHook, &WorkHook});
  return true;
}();

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The folder of this library, as an 8-bit Windows-style text.
std::string OwnFolder() {
  // The address of this very function identifies this library; asking for the module of the
  // process would give the executable's folder instead.
  HMODULE self = platform::ModuleOfAddress(reinterpret_cast<const void*>(&OwnFolder));
  wchar_t buffer[4096] = {};
  const DWORD length = GetModuleFileNameW(self, buffer, 4096);
  // A returned length of 4096 means the path was cut off, and 0 means the call failed. Both give
  // an empty path.
  std::wstring path(buffer, length < 4096 ? length : 0);
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos) path.resize(cut);
  return platform::ToAnsi(path);
}

// Worked out on first use and then kept. Since empty means "not set", setting an empty library
// path brings back this library's own folder at the next call.
const std::string& LibraryFolder() {
  Registry& state = State();
  if (state.libraryPath.empty()) state.libraryPath = OwnFolder();
  return state.libraryPath;
}

// The native path of an engine library in the library folder, found without
// regard to case, or "" when there is none.
std::string FindLibraryFile(const std::string& shortName) {
  const std::filesystem::path folder(platform::ToNativePath(platform::FromAnsi(LibraryFolder())));
  const std::string wanted = Lower(shortName + ".dll");
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty iteration and so the answer
  // "", where the other form of the constructor would throw.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (Lower(entry.path().filename().string()) == wanted) return entry.path().string();
  }
  return "";
}

bool LoadEngineLibrary(const char* name) {
  if (name == nullptr || *name == '\0') return false;
  const std::string shortName = name;
  // A short name must stay a plain file name in the library folder, so separators, drive colons
  // and ".." are refused before anything is looked up.
  if (shortName.find_first_of("\\/:") != std::string::npos || shortName.find("..") != std::string::npos) {
    return false;
  }
  Registry& state = State();
  // A second load under any casing succeeds at once, without asking the script again and without
  // adding the factories twice: after "recognition", "Recognition" is already loaded.
  if (std::find(state.loadedLibraries.begin(), state.loadedLibraries.end(), Lower(shortName)) !=
      state.loadedLibraries.end()) {
    return true;
  }
  const Script script = LoadScript();
  // The step name keeps the caller's spelling, not the lower-case form used for the list of loaded
  // libraries.
  if (Refuses(script, "load:" + shortName, nullptr)) return false;
  const std::string file = FindLibraryFile(shortName);
  if (file.empty()) return false;
  HMODULE module = LoadLibraryExW(platform::FromUtf8(file).c_str(), nullptr, 0);
  if (module == nullptr) return false;
  auto count = reinterpret_cast<StandInFactoryCountFn>(GetProcAddress(module, kFactoryCountEntry));
  auto factory = reinterpret_cast<StandInFactoryFn>(GetProcAddress(module, kFactoryEntry));
  if (count == nullptr || factory == nullptr) {
    FreeLibrary(module);
    return false;
  }
  for (int32_t i = 0; i < count(); ++i) {
    // The reference that comes with each factory moves into the registry's list. A null factory is
    // skipped and does not fail the load.
    if (stdapi::IClassFactory* f = factory(i)) state.factories.push_back(f);
  }
  // Noted only now, so a load that failed earlier can be tried again. The module must not be freed
  // from here on, because the code of its factories lives in it.
  state.loadedLibraries.push_back(Lower(shortName));
  return true;  // the library stays loaded for the life of the process
}

}  // namespace

}  // namespace tarn::recostar_standin

using namespace tarn::recostar_standin;

TARN_C_EXPORT void StdApiRaiseError(stdapi::IObject* message) {
  if (message != nullptr) RaiseMessage(message);
}

TARN_C_EXPORT bool StdApiLoadLibrary(const char* name) { return LoadEngineLibrary(name); }

// Begin and end of a method travel as ordinary messages to the same handlers, which tell them
// apart by the id; the method's name is the text.
TARN_C_EXPORT void StdApiMethodBegin(const char* name, stdapi::IObject* object) {
  RaiseText(stdapi::kCategoryOk, object, stdapi::kMessageScopeBegin, name);
}

TARN_C_EXPORT void StdApiMethodEnd(const char* name, stdapi::IObject* object) {
  RaiseText(stdapi::kCategoryOk, object, stdapi::kMessageScopeEnd, name);
}

TARN_C_EXPORT bool StdApiGetImage(stdapi::IObject* object, stdapi::IObject** image) {
  Node* node = NodeOf(object);
  if (node == nullptr || node->image.get() == nullptr || image == nullptr) return false;
  // Copying the Ref takes an extra reference, and release() passes that one on, so the node keeps
  // its own hold on the image.
  GiveOut(image, Ref(node->image).release());
  return true;
}

TARN_C_EXPORT bool StdApiLoadFromFile(const char* path, stdapi::IObject** object) {
  if (path == nullptr || object == nullptr) return false;
  if (Refuses(LoadScript(), "LoadFromFile", nullptr)) return false;
  // Opened as binary so that the XML reader gets the file's bytes unchanged, without line end
  // translation.
  std::ifstream in(tarn::platform::ToNativePath(tarn::platform::FromAnsi(path)), std::ios::binary);
  if (!in) {
    RaiseText(stdapi::kCategoryError, nullptr, kMessageRefused,
              (std::string("File not found: ") + path).c_str());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  // On failure the caller's out reference keeps what it held, because GiveOut is reached only with
  // a loaded object.
  stdapi::IObject* loaded = LoadXml(text, error);
  if (loaded == nullptr) {
    RaiseText(stdapi::kCategoryError, nullptr, kMessageBadXml, error.c_str());
    return false;
  }
  GiveOut(object, loaded);
  return true;
}

TARN_C_EXPORT bool StdApiMakeRelative(const char*, stdapi::IObject**) { return false; }
TARN_C_EXPORT bool StdApiMakeAbsolute(const char*, stdapi::IObject**) { return false; }
TARN_C_EXPORT bool StdApiCreateCopy(stdapi::IObject*, stdapi::IObject**) { return false; }

// Finds only factories of libraries already loaded through StdApiLoadLibrary. Names compare
// exactly, and the first match wins.
TARN_C_EXPORT bool StdApiGetClassFactoryByName(const char* name, stdapi::IClassFactory** factory) {
  if (name == nullptr || factory == nullptr) return false;
  for (stdapi::IClassFactory* f : State().factories) {
    if (std::string(f->GetFactoryName()) == name) {
      f->AddRef();
      // The old value is released, so the caller must pass either null or a valid factory in
      // *factory, never an uninitialised pointer.
      stdapi::IClassFactory* old = *factory;
      *factory = f;
      if (old != nullptr) old->Release();
      return true;
    }
  }
  return false;
}

TARN_C_EXPORT bool StdApiSaveToFile(stdapi::IObject* object, const char* path) {
  // Checked before the file is opened, since opening for output empties an existing file.
  if (NodeOf(object) == nullptr || path == nullptr) return false;
  std::ofstream out(tarn::platform::ToNativePath(tarn::platform::FromAnsi(path)), std::ios::binary);
  out << SaveXml(object);
  return static_cast<bool>(out);
}

TARN_C_EXPORT bool StdApiSaveToStream(stdapi::IObject* object, stdapi::IByteStream* stream) {
  if (NodeOf(object) == nullptr || stream == nullptr) return false;
  const std::string xml = SaveXml(object);
  // The size is tested before it is narrowed to the 32-bit count that the stream takes.
  if (xml.size() > kMaxXmlBytes) return false;
  const auto size = static_cast<int32_t>(xml.size());
  return stream->Allocate(size) && stream->Write(0, size, xml.data());
}

TARN_C_EXPORT bool StdApiListClassFactories(stdapi::IObject**, int32_t) { return false; }

TARN_C_EXPORT bool StdApiRegisterErrorHandler(stdapi::IErrorHandler* handler) {
  if (handler == nullptr) return false;
  auto& handlers = State().handlers;
  // Registering a handler twice succeeds but keeps one entry, so each message reaches it once and
  // a single unregister removes it.
  if (std::find(handlers.begin(), handlers.end(), handler) == handlers.end()) handlers.push_back(handler);
  return true;
}

TARN_C_EXPORT bool StdApiUnregisterErrorHandler(stdapi::IErrorHandler* handler) {
  auto& handlers = State().handlers;
  auto it = std::find(handlers.begin(), handlers.end(), handler);
  if (it == handlers.end()) return false;
  handlers.erase(it);
  return true;
}

TARN_C_EXPORT bool StdApiRegisterProgressHandler(void*) { return true; }
TARN_C_EXPORT bool StdApiUnregisterProgressHandler(void*) { return true; }

TARN_C_EXPORT bool StdApiCreateAnsiString(stdapi::IObject** text) {
  if (text == nullptr) return false;
  GiveOut(text, CreateText());
  return true;
}

// The length alone marks the end of the text, so no terminating zero is needed.
TARN_C_EXPORT bool StdApiLoadFromMemory(const char* text, int32_t length, stdapi::IObject** object) {
  if (text == nullptr || length < 0 || object == nullptr) return false;
  if (Refuses(LoadScript(), "LoadFromMemory", nullptr)) return false;
  std::string error;
  stdapi::IObject* loaded = LoadXml(std::string_view(text, static_cast<size_t>(length)), error);
  if (loaded == nullptr) {
    RaiseText(stdapi::kCategoryError, nullptr, kMessageBadXml, error.c_str());
    return false;
  }
  GiveOut(object, loaded);
  return true;
}

// Only makes the message; it reaches the handlers when it is passed to StdApiRaiseError.
TARN_C_EXPORT bool StdApiCreateErrorInfo(int32_t category, stdapi::IObject* source, int32_t id,
                                         const char* text, stdapi::IObject** message) {
  if (message == nullptr) return false;
  GiveOut(message, CreateMessage(category, source, id, text != nullptr ? text : ""));
  return true;
}

TARN_C_EXPORT void StdApiAbort() {}

// The path is stored unchecked and used by later loads; libraries already loaded stay as they are.
// The counter goes up even when the same path is set again.
TARN_C_EXPORT bool StdApiSetLibraryPath(const char* path, bool) {
  if (path == nullptr) return false;
  State().libraryPath = path;
  ++State().libraryPathSets;
  return true;
}

// The pointer refers to the registry's own string, so it holds only until the library path is set
// again.
TARN_C_EXPORT const char* StdApiGetLibraryPath() { return LibraryFolder().c_str(); }

TARN_C_EXPORT bool StdApiGetParameter(const char*, stdapi::IObject**) { return false; }
TARN_C_EXPORT bool StdApiSetParameter(const char*, const char*, int32_t) { return false; }

// For tests: how often the library path was set.
TARN_C_EXPORT int32_t StdApiStandInLibraryPathSets() { return State().libraryPathSets; }
