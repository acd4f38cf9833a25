// The stand-in DocumentReader engine's entry points (what it models:
// tarn/a2iadr_standin/StandIn.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tarn/a2iadr/EngineInterface.h"
#include "tarn/a2iadr_standin/StandIn.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace {

using tarn::a2iadr_standin::Script;

// What a channel keeps from its last successful upload. The values are copied out of the caller's
// record, and vocabulary stays empty unless the record's kind is 2.
struct Upload {
  int32_t language = 0;
  std::string vocabulary;
};

// The text pointers in words point into the strings held by texts, so the two must live and move
// together. Moving a Request hands over the vectors' storage and leaves the strings where they
// are, so the pointers stay valid; a copy would point back into the original.
struct Request {
  std::vector<std::string> texts;
  std::vector<A2iARCWord> words;
};

// The state that the entry points share, read and changed with mutex held.
struct Engine {
  std::mutex mutex;
  bool initialized = false;
  Script script;
  size_t nextPage = 0;
  // Channels, documents and requests draw from this one counter, so an id of one kind is not
  // reused for another. Init does not reset it.
  int32_t nextId = 1;
  // An empty optional is an open channel without uploaded data, which OpenRequest refuses.
  std::map<int32_t, std::optional<Upload>> channels;
  // Keyed by the address of the caller's own record, so the caller must close a table with the
  // same pointer it opened it with.
  std::map<A2iARCDocumentTable*, std::unique_ptr<A2iARCPersistentData>> tables;
  std::map<int32_t, std::unique_ptr<A2iARCInputDocument>> documents;
  std::map<int32_t, Request> requests;
  // Set by DefineImageByteMemory and used up by OpenRequest. There is one for the whole engine,
  // not one per channel or document.
  bool imageDefined = false;
  // The record line of the defined image; the resolution is added when the
  // request reads the input document.
  std::string pendingImage;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// The calling thread's last failure text. A plain buffer: a thread-local
// object with a destructor would keep the library loaded after its last
// FreeLibrary.
constexpr size_t kErrorCapacity = 1024;
thread_local char t_lastError[kErrorCapacity];

// Opens, appends and closes for each line, so a test can read the file between calls. Callers hold
// the engine's mutex, which keeps lines of different threads apart. A file that cannot be opened
// drops the line silently.
void Record(const std::string& line) {
  const char* path = std::getenv("TARN_A2IADR_RECORD");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// Returns 1 so that an entry point can fail with "return Fail(...)". A text over 1023 bytes is cut
// to leave room for the terminator.
int32_t Fail(const std::string& text) {
  const size_t n = text.size() < kErrorCapacity - 1 ? text.size() : kErrorCapacity - 1;
  std::memcpy(t_lastError, text.data(), n);
  t_lastError[n] = '\0';
  return 1;
}

// Reads the script again (tests may rewrite it between calls); false with
// the last error set when it is refused.
bool LoadScript(Engine& e) {
  const char* path = std::getenv("TARN_A2IADR_SCRIPT");
  // Cleared first, so an unset variable or an unreadable file means no words and no failures
  // instead of the previous script.
  e.script = Script{};
  if (path == nullptr || *path == '\0') return true;
  std::string text;
  if (!tarn::platform::ReadWholeFile(tarn::platform::FromUtf8(path), text)) return true;
  std::string reason;
  if (!tarn::a2iadr_standin::ParseScript(text, e.script, reason)) {
    Fail("bad script: " + reason);
    return false;
  }
  return true;
}

// The scripted failure of an entry point, when there is one.
const tarn::a2iadr_standin::ScriptFailure* ScriptedFailure(const Engine& e, const char* entry) {
  // With several failures for one entry, the first in the script wins.
  for (const auto& failure : e.script.failures)
    if (failure.entry == entry) return &failure;
  return nullptr;
}

// Records the call and answers a scripted failure; the caller runs its own
// checks when this answers 0.
#define STANDIN_ENTER(entry)                                                   \
  Engine& e = TheEngine();                                                     \
  std::lock_guard<std::mutex> lock(e.mutex);                                   \
  Record("call " entry);                                                       \
  if (const auto* failure = ScriptedFailure(e, entry)) return Fail(failure->text)

// Tells whether a text is sectioned: "[A]\nk = v" passes, while "k = v\n[A]" fails because the key
// comes before a section. An empty text fails too, as no section was seen.
bool IsSectionedText(std::string_view text) {
  bool seenSection = false;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    if (line.front() == '[') {
      // Three characters is the least, so "[]" is refused, and so is a section with blanks after
      // its bracket.
      if (line.back() != ']' || line.size() < 3) return false;
      seenSection = true;
      continue;
    }
    if (!seenSection) return false;
    size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
  }
  return seenSection;
}

}  // namespace

extern "C" {

// Does not use STANDIN_ENTER, because the script must be loaded before a scripted failure of Init
// can be looked up.
TARN_EXPORT int32_t A2iARC_Init(const char* folder) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.mutex);
  Record("call Init");
  if (!LoadScript(e)) return 1;
  if (const auto* failure = ScriptedFailure(e, "Init")) return Fail(failure->text);
  if (e.initialized) return Fail("engine already initialized");
  if (folder == nullptr) return Fail("no parameter folder");
  Record(std::string("init ") + folder);
  if (!tarn::platform::FolderExists(tarn::platform::FromAnsi(folder)))
    return Fail(std::string("parameter folder not found: ") + folder);
  e.initialized = true;
  // A new session starts again at the script's first page.
  e.nextPage = 0;
  return 0;
}

TARN_EXPORT int32_t A2iARC_OpenChannel(int32_t* channel) {
  STANDIN_ENTER("OpenChannel");
  if (!e.initialized) return Fail("engine not initialized");
  if (channel == nullptr) return Fail("no channel argument");
  *channel = e.nextId++;
  e.channels[*channel] = std::nullopt;
  return 0;
}

TARN_EXPORT int32_t A2iARC_OpenDocumentTableMemory(A2iARCDocumentTable* table, const char* text) {
  STANDIN_ENTER("OpenDocumentTableMemory");
  if (!e.initialized) return Fail("engine not initialized");
  if (table == nullptr || text == nullptr) return Fail("no table argument");
  const std::string_view body(text);
  // Recorded before the check, so a refused table text can still be read back from the record.
  Record("table " + std::to_string(body.size()) + " " + tarn::a2iadr_standin::EscapeRecordText(body));
  if (!IsSectionedText(body)) return Fail("document table is not a sectioned text");
  std::memset(table, 0, sizeof *table);
  auto data = std::make_unique<A2iARCPersistentData>();
  std::memset(data.get(), 0, sizeof *data);
  data->language = 1;
  // The caller gets a plain pointer while the map takes ownership below. Moving the unique_ptr
  // does not move the record, so the pointer holds until the table is closed or opened again.
  table->persistentTemplate = data.get();
  e.tables[table] = std::move(data);
  return 0;
}

TARN_EXPORT int32_t A2iARC_GetDefaultDocument(A2iARCDocumentTable* table, int32_t* document) {
  STANDIN_ENTER("GetDefaultDocument");
  if (table == nullptr || document == nullptr || e.tables.count(table) == 0) return Fail("unknown document table");
  *document = e.nextId++;
  auto input = std::make_unique<A2iARCInputDocument>();
  std::memset(input.get(), 0, sizeof *input);
  e.documents[*document] = std::move(input);
  return 0;
}

// Answers a pointer and null on failure, so it cannot use STANDIN_ENTER, which returns a number.
// The engine keeps ownership, and the record is freed by CloseDocument.
TARN_EXPORT A2iARCInputDocument* A2iARC_GetInputDocumentAdd(int32_t document) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> lock(e.mutex);
  Record("call GetInputDocumentAdd");
  if (const auto* failure = ScriptedFailure(e, "GetInputDocumentAdd")) {
    Fail(failure->text);
    return nullptr;
  }
  auto it = e.documents.find(document);
  if (it == e.documents.end()) {
    Fail("unknown document");
    return nullptr;
  }
  return it->second.get();
}

TARN_EXPORT int32_t A2iARC_DefineImageByteMemory(A2iARCInputDocument* input, const uint8_t* pixels,
                                                int32_t height, int32_t width) {
  STANDIN_ENTER("DefineImageByteMemory");
  bool known = false;
  // The caller passes the record and not its id, so the documents are searched by address.
  for (const auto& [id, document] : e.documents) known = known || document.get() == input;
  if (!known) return Fail("unknown input document");
  if (pixels == nullptr || height <= 0 || width <= 0) return Fail("no image");
  uint64_t ink = 0;
  // Widened before multiplying: 50000 by 50000 is 2500000000, more than an int32_t holds.
  const size_t count = static_cast<size_t>(height) * static_cast<size_t>(width);
  // Adds 0 or 1 per pixel, so a byte of 200 counts once.
  for (size_t i = 0; i < count; ++i) ink += pixels[i] != 0;
  e.pendingImage = "image " + std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(ink);
  e.imageDefined = true;
  return 0;
}

TARN_EXPORT int32_t A2iARC_FreeAllPersistent(int32_t channel) {
  STANDIN_ENTER("FreeAllPersistent");
  auto it = e.channels.find(channel);
  if (it == e.channels.end()) return Fail("unknown channel");
  // Empties the upload but keeps the channel open; the next request needs a new upload.
  it->second.reset();
  return 0;
}

TARN_EXPORT int32_t A2iARC_UploadPersistentData(A2iARCPersistentData* data, int32_t channel) {
  STANDIN_ENTER("UploadPersistentData");
  auto it = e.channels.find(channel);
  if (it == e.channels.end()) return Fail("unknown channel");
  if (data == nullptr) return Fail("no persistent data");
  Upload upload;
  upload.language = data->language;
  if (data->vocabularyKind == 2) {
    if (data->vocabularyPath == nullptr) return Fail("vocabulary kind without a path");
    upload.vocabulary = data->vocabularyPath;
  }
  // Recorded before the file check, so a path that is not found still shows in the record.
  Record("upload " + std::to_string(upload.language) + "|" + upload.vocabulary);
  if (!upload.vocabulary.empty() && !tarn::platform::FileExists(tarn::platform::FromAnsi(upload.vocabulary)))
    return Fail("vocabulary not found: " + upload.vocabulary);
  // Stored last, so a failed upload leaves the channel's earlier data in place.
  it->second = std::move(upload);
  return 0;
}

// Checks the channel, its upload and the image, then turns the script's next page into a request
// that owns its words.
TARN_EXPORT int32_t A2iARC_OpenRequest(int32_t channel, int32_t* request, A2iARCInputDocument* input) {
  STANDIN_ENTER("OpenRequest");
  auto it = e.channels.find(channel);
  if (it == e.channels.end()) return Fail("unknown channel");
  if (!it->second) return Fail("no persistent data uploaded");
  if (request == nullptr || input == nullptr) return Fail("no request argument");
  if (!e.imageDefined) return Fail("no image defined");
  if (input->items == nullptr && input->itemCount != 0) return Fail("item count without items");
  // The scripted failure was looked up before this reload, so a newly written "fail OpenRequest"
  // takes effect from the following call.
  if (!LoadScript(e)) return 1;
  Record(e.pendingImage + " " + std::to_string(input->resolution));
  Request made;
  // Past the script's last page the request still opens, with no words.
  if (e.nextPage < e.script.pages.size()) {
    const auto& page = e.script.pages[e.nextPage];
    made.texts.reserve(page.size());
    for (const auto& w : page) made.texts.push_back(w.text);
    made.words.resize(page.size());
    for (size_t i = 0; i < page.size(); ++i) {
      A2iARCWord& word = made.words[i];
      std::memset(&word, 0, sizeof word);
      // Pointers are taken only after texts is completely filled, since a growing vector could
      // move its strings.
      word.text = made.texts[i].c_str();
      word.score = page[i].score;
      word.left = page[i].left;
      word.right = page[i].right;
      word.top = page[i].top;
      word.bottom = page[i].bottom;
    }
  }
  // Advances even when no page was left. With two pages, the third request finds nextPage at 2 and
  // answers no words.
  ++e.nextPage;
  // The next request needs its own DefineImageByteMemory call.
  e.imageDefined = false;
  *request = e.nextId++;
  e.requests[*request] = std::move(made);
  return 0;
}

// The channel only has to be open; it is not compared with the one that opened the request.
TARN_EXPORT int32_t A2iARC_GetResult(int32_t channel, int32_t* request, A2iARCResult* result, int32_t timeout) {
  STANDIN_ENTER("GetResult");
  Record("timeout " + std::to_string(timeout));
  if (e.channels.count(channel) == 0) return Fail("unknown channel");
  if (request == nullptr || result == nullptr) return Fail("no result argument");
  auto it = e.requests.find(*request);
  if (it == e.requests.end()) return Fail("unknown request");
  std::memset(result, 0, sizeof *result);
  // The words stay the request's property and can be read until CloseRequest. Asking again gives
  // the same array.
  result->words = it->second.words.empty() ? nullptr : it->second.words.data();
  result->wordCount = static_cast<uint32_t>(it->second.words.size());
  return 0;
}

TARN_EXPORT int32_t A2iARC_CloseRequest(int32_t channel, int32_t request) {
  STANDIN_ENTER("CloseRequest");
  if (e.channels.count(channel) == 0) return Fail("unknown channel");
  // Erasing frees the words and texts that GetResult pointed to.
  if (e.requests.erase(request) == 0) return Fail("unknown request");
  Record("open-requests " + std::to_string(e.requests.size()));
  return 0;
}

TARN_EXPORT int32_t A2iARC_CloseDocument(int32_t document) {
  STANDIN_ENTER("CloseDocument");
  if (e.documents.erase(document) == 0) return Fail("unknown document");
  return 0;
}

TARN_EXPORT int32_t A2iARC_CloseDocumentTable(A2iARCDocumentTable* table) {
  STANDIN_ENTER("CloseDocumentTable");
  if (e.tables.erase(table) == 0) return Fail("unknown document table");
  return 0;
}

TARN_EXPORT int32_t A2iARC_CloseChannel(int32_t channel) {
  STANDIN_ENTER("CloseChannel");
  if (e.channels.erase(channel) == 0) return Fail("unknown channel");
  // Recorded before the clean-up below, so requests left open still show in the count.
  Record("open-requests " + std::to_string(e.requests.size()));
  // The last channel closed ends the engine's session.
  if (e.channels.empty()) {
    // Requests are dropped only with the last channel, after which Init is accepted again. Tables
    // and documents stay until their own close calls.
    e.requests.clear();
    e.initialized = false;
  }
  return 0;
}

// Null until the calling thread has a failure with a text. A successful call does not clear the
// text, so it means something only right after a failure. The thread's next failure overwrites the
// buffer.
TARN_EXPORT const char* A2iARC_GetLastError() { return t_lastError[0] == '\0' ? nullptr : t_lastError; }

}  // extern "C"
