// The entry points of one stand-in A2iA engine (see
// tarn/a2ia_standin/StandIn.h). Built twice: with TARN_A2IA_CHECK_READER 1
// as A2iACheckReader.dll, with 0 as A2iAFieldReader.dll; the test-only
// build defines TARN_A2IA_WITHOUT_OPEN_CHANNEL_EXT.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Script.h"
#include "tarn/a2ia/A2iARC.h"
#include "tarn/a2ia_standin/StandIn.h"
#include "tarn/platform/Export.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

#ifndef TARN_A2IA_CHECK_READER
#error "TARN_A2IA_CHECK_READER must be 0 or 1"
#endif

namespace tarn::a2ia_standin {
namespace {

using namespace tarn::a2ia;
#if TARN_A2IA_CHECK_READER
using Input = check_reader::_A2iARC_Input;
using Output = check_reader::_A2iARC_Output;
constexpr bool kCheckReader = true;
#else
using Input = field_reader::_A2iARC_Input;
using Output = field_reader::_A2iARC_Output;
constexpr bool kCheckReader = false;
#endif

// The time spent inside the entry points, so that a benchmark of a caller
// can leave the engine's share out of its figure (kBusyEntry).
std::atomic<int64_t> g_busyNanoseconds{0};
// Each timed entry point declares one before it takes the engine lock. Locals are destroyed in
// reverse order, so the time is added after the lock is released and includes waiting for the
// mutex and writing the record. The total is atomic because this addition happens outside the
// mutex.
struct BusyClock {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  ~BusyClock() {
    g_busyNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                             .count();
  }
};

constexpr size_t kMaxTableBytes = 16u << 20;
constexpr size_t kMaxScriptBytes = 1u << 20;

// The memory behind one answer: valid until its request is closed.
struct Answer {
  // Results hand out raw pointers into these containers. A deque leaves its elements in place when
  // more are appended at the end, so a c_str() or the address of a set stays good while later
  // fields are filled. A growing vector would move short strings and leave earlier pointers
  // dangling.
  std::deque<std::string> texts;
  std::deque<std::vector<A2iARC_Character>> characters;
  std::deque<A2iARC_CharacterSet> sets;
  std::deque<std::vector<A2iARC_ListEntry>> lists;
  std::deque<std::vector<A2iARC_WordEntry>> words;
  std::vector<_A2iARC_FieldOutput> fields;
};

// GetResult is given a channel and no request id, so each request remembers its channel. The
// fields are a copy of the table's index and id pairs, so an open request does not depend on its
// table staying open.
struct Request {
  A2iARC_Id channel = 0;
  std::vector<std::pair<int32_t, std::string>> fields;
  Answer answer;
};

// All state of the loaded library. The mutex guards everything else in here. No entry point calls
// another, which matters because one thread must not lock a std::mutex twice.
struct Engine {
  std::mutex mutex;
  bool initialized = false;
  std::string lastError;
  // One counter serves channels, tables, documents and requests, so an id names one object of one
  // kind. Opened in that order they get 1, 2, 3 and 4, and closing document 3 as a channel is
  // refused.
  A2iARC_Id nextId = 1;
  std::map<A2iARC_Id, bool> channels;
  std::map<A2iARC_Id, DocumentTable> tables;
  std::map<A2iARC_Id, A2iARC_Id> documents;  // document to table
  std::map<A2iARC_Id, std::unique_ptr<Input>> inputs;
  std::map<A2iARC_Id, std::unique_ptr<Request>> requests;
  // Leads from the record address a caller passes in back to its document. OpenRequest casts a
  // pointer to Input only after finding it here, so entries have to come and go together with
  // those in inputs.
  std::map<const void*, A2iARC_Id> documentOfInput;

  // Inputs are left out, because each belongs to a document that is already counted.
  size_t OpenObjects() const { return channels.size() + tables.size() + documents.size() + requests.size(); }
};

Engine& State() {
  static Engine engine;
  return engine;
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Opens, appends and closes for each line, so a test can read the file between calls. If the file
// cannot be opened the line is lost, but the engine call goes on.
void Record(const std::string& line) {
  const std::string path = Variable(kRecordVariable);
  if (path.empty()) return;
  if (FILE* f = std::fopen(path.c_str(), "ab")) {
    std::fputs(line.c_str(), f);
    std::fputc('\n', f);
    std::fclose(f);
  }
}

// Returns false for a missing path, a folder or a file above the limit; a file of exactly limit
// bytes is still read.
bool ReadFile(const std::string& path, size_t limit, std::string& text) {
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<size_t>(info.st_size) > limit) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  // For an empty file this sets the fail bit on out, because nothing was inserted. The state of
  // out is not checked, so an empty file counts as a successful read of an empty text.
  out << in.rdbuf();
  text = out.str();
  return true;
}

// Read anew for each step, so a test can change the file between two calls. Without the variable
// the result is the default script; a file that cannot be read gives an unusable one, which
// OpenRequest turns into a refusal.
Script CurrentScript() {
  const std::string path = Variable(kScriptVariable);
  if (path.empty()) return Script{};
  std::string text;
  if (!ReadFile(path, kMaxScriptBytes, text)) {
    Script refused;
    refused.usable = false;
    refused.problem = "The script cannot be opened.";
    return refused;
  }
  return ReadScript(text);
}

// The script's failure of a step: records the call and sets the last error.
bool Fails(Engine& e, const char* step) {
  // An unusable script has no failures in it, so no step fails here on its account and OpenRequest
  // is the one to report it. Only the last error is set here; the caller writes the call record by
  // returning through Answered.
  const Script script = CurrentScript();
  const auto it = script.failures.find(step);
  if (it == script.failures.end()) return false;
  e.lastError = tarn::platform::ToAnsi(tarn::platform::FromUtf8(it->second));
  return true;
}

int Answered(const char* entry, int result) {
  Record(std::string("call ") + entry + " " + std::to_string(result));
  return result;
}

int Refuse(Engine& e, const char* entry, const std::string& text) {
  e.lastError = text;
  return Answered(entry, 1);
}

bool IsFolder(const std::string& path) {
  struct stat info{};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

size_t Ink(const uint8_t* pixels, size_t size) {
  size_t ink = 0;
  for (size_t i = 0; pixels != nullptr && i < size; ++i) ink += pixels[i] != 0;
  return ink;
}

std::string Ansi(const std::string& utf8) { return tarn::platform::ToAnsi(tarn::platform::FromUtf8(utf8)); }

// Callers that need a length read a.texts.back().size() right after this call, before another
// Keep. That is the length after conversion: an e with an acute accent takes two bytes in the
// script and one here.
const char* Keep(Answer& a, const std::string& utf8) {
  a.texts.push_back(Ansi(utf8));
  return a.texts.back().c_str();
}

// The value words of a field output, laid out as the engine lays out its
// value type.
void FillValue(Answer& a, const ScriptField& f, _A2iARC_FieldOutput& out) {
  out.valueType = f.valueType;
  out.valueStatus = f.noValue ? kValueStatusNone : 0;
  A2iARC_Word* w = out.words;
  const auto number = [&](size_t i) { return i < f.numbers.size() ? static_cast<A2iARC_Word>(f.numbers[i]) : 0; };
  const std::string text = f.texts.empty() ? std::string() : f.texts[0];
  // Layout with a length: the text "ABC" with score 90 gives the pointer in w[0], 3 in w[1] and 90
  // in w[2]. Keep has to run first, because the count is read from the text it appended.
  const auto counted = [&] {
    const char* kept = Keep(a, text);
    w[0] = reinterpret_cast<A2iARC_Word>(kept);
    w[1] = a.texts.back().size();
    w[2] = f.score;
  };
  const auto terminated = [&] {
    w[0] = reinterpret_cast<A2iARC_Word>(Keep(a, text));
    w[1] = f.score;
  };
  switch (f.valueType) {
    case 1: case 3: case 4: case 8:
      w[0] = number(0);
      w[1] = f.score;
      return;
    case 6:
      w[0] = number(0);
      w[1] = number(1);
      w[2] = number(2);
      w[3] = f.score;
      return;
    case 5: return terminated();
    case 7: {
      a.lists.emplace_back();
      for (const std::string& t : f.texts) {
        const char* kept = Keep(a, t);
        a.lists.back().push_back({kept, static_cast<int32_t>(a.texts.back().size()), {0, 0}});
      }
      // The address is taken after the loop, since push_back may move the entries of this inner
      // vector.
      w[0] = reinterpret_cast<A2iARC_Word>(a.lists.back().data());
      w[1] = a.lists.back().size();
      w[2] = f.score;
      return;
    }
    case 9: {
      a.words.emplace_back();
      for (const std::string& t : f.texts) a.words.back().push_back({0, 0, Keep(a, t), 0});
      w[2] = f.score;
      w[3] = reinterpret_cast<A2iARC_Word>(a.words.back().data());
      w[4] = a.words.back().size();
      return;
    }
    default: break;
  }
  // Types without a case of their own are texts. One type number per engine has the layout without
  // a length, so type 12 gets a length in the CheckReader and none in the FieldReader.
  const bool zeroTerminated = kCheckReader ? f.valueType == 11 : f.valueType == 12;
  if (zeroTerminated) terminated(); else counted();
}

// The result points into the answer a and is good only as long as a keeps its contents. An id
// without a script entry gets the status for no value and zeros elsewhere; an entry made by
// novalue still goes through FillValue and may carry a character set.
_A2iARC_FieldOutput FieldFor(Answer& a, const Script& script, const std::string& id) {
  _A2iARC_FieldOutput out{};
  const auto it = script.fields.find(id);
  if (it == script.fields.end()) {
    out.valueStatus = kValueStatusNone;
    return out;
  }
  FillValue(a, it->second, out);
  if (!it->second.characters.empty()) {
    a.characters.emplace_back();
    for (const ScriptCharacter& c : it->second.characters)
      a.characters.back().push_back({Keep(a, c.text), c.score, c.box});
    // Made only when the characters are complete, because the set stores the address of their
    // array and its length.
    a.sets.push_back({a.characters.back().data(), static_cast<int32_t>(a.characters.back().size()), 0});
    out.characterSets = &a.sets.back();
    out.characterSetCount = 1;
  }
  return out;
}

#if TARN_A2IA_CHECK_READER
// Expects c to be cleared by the caller, so that texts without a statement stay null with length
// 0. Amount, currency, date and signature have no present mark and are copied as they are,
// defaults included.
void FillCheck(Answer& a, const ScriptCheck& s, _A2iARC_CheckOutput& c) {
  c.amount = s.amount;
  c.amountScore = s.amountScore;
  c.amountBox = s.amountBox;
  c.currency = s.currency;
  c.currencyBox = s.currencyBox;
  c.dateDay = s.day;
  c.dateMonth = s.month;
  c.dateYear = s.year;
  c.dateScore = s.dateScore;
  c.dateBox = s.dateBox;
  c.signature = s.signature;
  c.signatureScore = s.signatureScore;
  c.signatureBox = s.signatureBox;
  if (s.payee.present) {
    c.payeeName = Keep(a, s.payee.text);
    c.payeeScore = s.payee.score;
    c.payeeBox = s.payee.box;
  }
  if (s.memo.present) {
    c.memo = Keep(a, s.memo.text);
    c.memoScore = s.memo.score;
    c.memoBox = s.memo.box;
  }
  if (s.number.present) {
    c.number = Keep(a, s.number.text);
    c.numberLength = static_cast<int32_t>(a.texts.back().size());
    c.numberScore = s.number.score;
    c.numberBox = s.number.box;
  }
  if (s.codeline.present) {
    c.codeline = Keep(a, s.codeline.text);
    c.codelineLength = static_cast<int32_t>(a.texts.back().size());
    c.codelineScore = s.codeline.score;
    c.codelineBox = s.codeline.box;
  }
  for (int k = 0; k < 12; ++k) {
    if (!s.line1[k].present) continue;
    c.line1[k].value.text = Keep(a, s.line1[k].text);
    c.line1[k].value.length = static_cast<int32_t>(a.texts.back().size());
    c.line1[k].value.score = s.line1[k].score;
  }
}
#endif

// Runs in OpenRequest, so it shows the record as the caller left it by then. It also reads the
// extra-image array and its pixels at that moment, so they have to be alive until then.
void RecordInput(const Input& in) {
  std::ostringstream line;
  line << "input " << in.resolution << ' ' << in.imagesReady << ' ' << in.firstImageSet << ' '
       << in.firstImageOrigin << ' ' << in.firstImageDepth << ' ' << in.extraImageCount << ' '
       << (in.imageFileName != nullptr ? in.imageFileName : "");
  Record(line.str());
#if TARN_A2IA_CHECK_READER
  std::ostringstream country;
  country << "country " << in.countrySwitchesOn << ' ' << in.country << ' ' << in.switch1 << ' ' << in.switch2
          << ' ' << in.switch3 << ' ' << in.switch4 << ' ' << in.switch5 << ' ' << in.switch6 << ' ' << in.switch7;
  Record(country.str());
#endif
  for (int32_t i = 0; in.extraImages != nullptr && i < in.extraImageCount && i < 10000; ++i) {
    const A2iARC_ExtraImage& x = in.extraImages[i];
    std::ostringstream extra;
    // A negative size is recorded as given but counts no pixels; converted straight to size_t it
    // would become a huge length.
    const size_t size = x.size > 0 ? static_cast<size_t>(x.size) : 0;
    extra << "extra " << i << ' ' << x.kind << ' ' << x.format << ' ' << x.present << ' ' << x.origin << ' '
          << x.depth << ' ' << x.resolution << ' ' << x.storage << ' ' << x.height << ' ' << x.width << ' '
          << x.size << ' ' << Ink(x.pixels, size);
    Record(extra.str());
  }
}

// Records the objects still open when the library goes.
struct UnloadRecord {
  // The engine state is made first, so that it outlives this object.
  UnloadRecord() { State(); }
  ~UnloadRecord() { Record("unload " + std::to_string(State().OpenObjects())); }
} g_unloadRecord;

}  // namespace
}  // namespace tarn::a2ia_standin

using namespace tarn::a2ia_standin;
using namespace tarn::a2ia;

// Cannot use TARN_A2IA_ENTER, which refuses until this call has succeeded once. The folder is
// recorded before any check, so a refused Init shows it too.
TARN_C_EXPORT int A2iARC_Init(const char* parameterFolder) {
  const BusyClock busy;
  Engine& e = State();
  std::lock_guard<std::mutex> lock(e.mutex);
  const std::string folder = parameterFolder == nullptr ? std::string() : parameterFolder;
  Record("init " + folder);
  if (Fails(e, "Init")) return Answered("A2iARC_Init", 1);
  const std::string native = tarn::platform::ToNativePath(tarn::platform::FromAnsi(folder));
  if (!IsFolder(native)) return Refuse(e, "A2iARC_Init", "The parameter folder " + folder + " does not exist.");
  e.initialized = true;
  return Answered("A2iARC_Init", 0);
}

// Common opening of the entry points that return int and need the engine. It is a macro because it
// returns from its caller and leaves e and the lock in the caller's scope until the call ends.
// Initialisation is checked before the script, so a scripted failure cannot hide a missing Init.
// The name must be a string literal, as it is joined to "A2iARC_" at compile time.
#define TARN_A2IA_ENTER(name)                                                               \
  Engine& e = State();                                                                       \
  std::lock_guard<std::mutex> lock(e.mutex);                                                 \
  if (!e.initialized) return Refuse(e, "A2iARC_" name, "The engine is not initialised.");   \
  if (Fails(e, name)) return Answered("A2iARC_" name, 1)

TARN_C_EXPORT int A2iARC_OpenChannel(A2iARC_Id* channel) {
  const BusyClock busy;
  TARN_A2IA_ENTER("OpenChannel");
  if (channel == nullptr) return Refuse(e, "A2iARC_OpenChannel", "No channel variable.");
  *channel = e.nextId++;
  e.channels[*channel] = true;
  return Answered("A2iARC_OpenChannel", 0);
}

#ifndef TARN_A2IA_WITHOUT_OPEN_CHANNEL_EXT
// Refuses without looking at Init or the script, so a fail statement for this step has no effect.
TARN_C_EXPORT int A2iARC_OpenChannelExt(A2iARC_Id*, const char*) {
  const BusyClock busy;
  Engine& e = State();
  std::lock_guard<std::mutex> lock(e.mutex);
  return Refuse(e, "A2iARC_OpenChannelExt", "Extended channels are not offered.");
}
#endif

TARN_C_EXPORT int A2iARC_OpenDocumentTableMemory(A2iARC_Id*, const char*, int32_t) {
  const BusyClock busy;
  Engine& e = State();
  std::lock_guard<std::mutex> lock(e.mutex);
  return Refuse(e, "A2iARC_OpenDocumentTableMemory", "Tables in memory are not offered.");
}

TARN_C_EXPORT int A2iARC_OpenDocumentTable(A2iARC_Id* table, const char* path) {
  const BusyClock busy;
  TARN_A2IA_ENTER("OpenDocumentTable");
  if (table == nullptr || path == nullptr) return Refuse(e, "A2iARC_OpenDocumentTable", "No table.");
  Record(std::string("table ") + path);
  std::string text;
  const std::string native = tarn::platform::ToNativePath(tarn::platform::FromAnsi(path));
  if (!ReadFile(native, kMaxTableBytes, text))
    return Refuse(e, "A2iARC_OpenDocumentTable", std::string("The document table ") + path + " cannot be read.");
  // The lines are recorded before parsing, so a corrupt table shows up in the record as well. The
  // file is read in binary mode, hence the removal of the carriage return.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Record("line " + line);
  }
  DocumentTable parsed;
  std::string problem;
  if (!ParseDocumentTable(text, parsed, problem)) return Refuse(e, "A2iARC_OpenDocumentTable", problem);
  for (const auto& [index, id] : parsed.fields) Record("field " + std::to_string(index) + " " + id);
  *table = e.nextId++;
  e.tables[*table] = std::move(parsed);
  return Answered("A2iARC_OpenDocumentTable", 0);
}

TARN_C_EXPORT int A2iARC_GetDefaultDocument(A2iARC_Id* table, A2iARC_Id* document) {
  const BusyClock busy;
  TARN_A2IA_ENTER("GetDefaultDocument");
  if (table == nullptr || document == nullptr || e.tables.count(*table) == 0)
    return Refuse(e, "A2iARC_GetDefaultDocument", "The document table is not open.");
  *document = e.nextId++;
  e.documents[*document] = *table;
  // Callers keep the address of this record and hand it back later; on the heap it stays the same
  // until CloseDocument.
  auto input = std::make_unique<Input>();
#if TARN_A2IA_CHECK_READER
  const Script script = CurrentScript();
  if (script.country) {
    input->countrySwitchesOn = 1;
    input->country = *script.country;
  }
#endif
  e.documentOfInput[input.get()] = *document;
  e.inputs[*document] = std::move(input);
  return Answered("A2iARC_GetDefaultDocument", 0);
}

// Returns the engine's own record, which the caller fills in place and must not use after
// CloseDocument. As it returns a pointer, it cannot use TARN_A2IA_ENTER and makes the checks
// itself.
TARN_C_EXPORT void* A2iARC_GetInputDocumentAdd(A2iARC_Id document) {
  const BusyClock busy;
  Engine& e = State();
  std::lock_guard<std::mutex> lock(e.mutex);
  const auto it = e.inputs.find(document);
  if (!e.initialized || it == e.inputs.end() || Fails(e, "GetInputDocumentAdd")) {
    // A scripted failure has just set its own text, which has to survive. An unknown id gets the
    // general text in place of whatever an earlier call left.
    if (e.lastError.empty() || it == e.inputs.end()) e.lastError = "The document is not open.";
    Answered("A2iARC_GetInputDocumentAdd", 1);
    return nullptr;
  }
  Answered("A2iARC_GetInputDocumentAdd", 0);
  return it->second.get();
}

// Only checks and counts: the pixels are read during this call, no pointer to them is kept and the
// input record is not changed. The count takes one byte per pixel and no padding between rows.
TARN_C_EXPORT int A2iARC_DefineImageByteMemory(void* input, uint8_t* pixels, int32_t height, int32_t width) {
  const BusyClock busy;
  TARN_A2IA_ENTER("DefineImageByteMemory");
  if (input == nullptr || e.documentOfInput.count(input) == 0 || pixels == nullptr || height <= 0 || width <= 0)
    return Refuse(e, "A2iARC_DefineImageByteMemory", "The image cannot be used.");
  // The parameters come height first, the record gives width first. The factors are widened before
  // they are multiplied: 50000 by 50000 is 2500000000, above the int32_t maximum of 2147483647.
  Record("image 0 " + std::to_string(width) + " " + std::to_string(height) + " " +
         std::to_string(Ink(pixels, size_t(width) * size_t(height))));
  return Answered("A2iARC_DefineImageByteMemory", 0);
}

TARN_C_EXPORT int A2iARC_OpenRequest(A2iARC_Id channel, A2iARC_Id* request, void* input) {
  const BusyClock busy;
  TARN_A2IA_ENTER("OpenRequest");
  if (e.channels.count(channel) == 0 || request == nullptr)
    return Refuse(e, "A2iARC_OpenRequest", "The channel is not open.");
  const auto doc = e.documentOfInput.find(input);
  if (doc == e.documentOfInput.end()) return Refuse(e, "A2iARC_OpenRequest", "The input record is unknown.");
  const Input& in = *static_cast<const Input*>(input);
  RecordInput(in);
  const Script script = CurrentScript();
  if (!script.usable) return Refuse(e, "A2iARC_OpenRequest", script.problem);
  auto made = std::make_unique<Request>();
  made->channel = channel;
  made->fields = e.tables[e.documents[doc->second]].fields;
  *request = e.nextId++;
  e.requests[*request] = std::move(made);
  return Answered("A2iARC_OpenRequest", 0);
}

// Answers at once; the timeout is only recorded. The script is read again here, so the values come
// from the script as it stands now and not as it stood at OpenRequest.
TARN_C_EXPORT int A2iARC_GetResult(A2iARC_Id channel, int32_t* unread, void* output, int32_t timeout) {
  const BusyClock busy;
  TARN_A2IA_ENTER("GetResult");
  Record("timeout " + std::to_string(timeout));
  Request* request = nullptr;
  // The map runs in rising id order and a later match replaces an earlier one, so the newest
  // request of the channel answers: with 4 and 7 open, it is 7.
  for (auto& [id, r] : e.requests)
    if (r->channel == channel) request = r.get();
  if (request == nullptr || output == nullptr) return Refuse(e, "A2iARC_GetResult", "No request is open.");
  if (unread != nullptr) *unread = 0;
  const Script script = CurrentScript();
  Answer& a = request->answer;
  // A second GetResult on the same request frees the texts and arrays of the first answer, so
  // pointers from that one end here.
  a = Answer{};
  a.fields.reserve(request->fields.size());
  for (const auto& [index, id] : request->fields) a.fields.push_back(FieldFor(a, script, id));
  Output& out = *static_cast<Output*>(output);
  out.outputType = script.outputType;
#if TARN_A2IA_CHECK_READER
  // Only the part that matches the output type is cleared and filled, so a caller has to look at
  // outputType first. The field list is given in both cases.
  if (script.outputType == kOutputDepositTicket) {
    out.depositTicket = _A2iARC_DepositTicketOutput{};
    out.depositTicket.amount = script.deposit.amount;
    out.depositTicket.amountScore = script.deposit.amountScore;
    out.depositTicket.amountBox = script.deposit.amountBox;
    out.depositTicket.currency = script.deposit.currency;
    out.depositTicket.currencyBox = script.deposit.currencyBox;
  } else {
    out.check = _A2iARC_CheckOutput{};
    FillCheck(a, script.check, out.check);
  }
  out.fields = a.fields.empty() ? nullptr : a.fields.data();
  out.fieldCount = static_cast<int32_t>(a.fields.size());
#else
  if (script.outputType == kOutputSingleField) {
    out.single = a.fields.empty() ? _A2iARC_FieldOutput{0, {}, kValueStatusNone, nullptr, 0} : a.fields[0];
  } else {
    out.list.fields = a.fields.empty() ? nullptr : a.fields.data();
    out.list.fieldCount = static_cast<int32_t>(a.fields.size());
  }
#endif
  return Answered("A2iARC_GetResult", 0);
}

// Points into the engine's own string, which the next failing call may overwrite, so a caller
// should copy it first. Success does not clear it: a text here does not show that the latest call
// failed.
TARN_C_EXPORT const char* A2iARC_GetLastError() {
  const BusyClock busy;
  Engine& e = State();
  std::lock_guard<std::mutex> lock(e.mutex);
  return e.lastError.empty() ? nullptr : e.lastError.c_str();
}

// Both ids have to match. Erasing the request frees its answer, and with it the texts and arrays
// that GetResult handed out.
TARN_C_EXPORT int A2iARC_CloseRequest(A2iARC_Id channel, A2iARC_Id request) {
  const BusyClock busy;
  TARN_A2IA_ENTER("CloseRequest");
  const auto it = e.requests.find(request);
  if (it == e.requests.end() || it->second->channel != channel)
    return Refuse(e, "A2iARC_CloseRequest", "The request is not open.");
  e.requests.erase(it);
  return Answered("A2iARC_CloseRequest", 0);
}

TARN_C_EXPORT int A2iARC_CloseDocument(A2iARC_Id document) {
  const BusyClock busy;
  TARN_A2IA_ENTER("CloseDocument");
  if (e.documents.erase(document) == 0) return Refuse(e, "A2iARC_CloseDocument", "The document is not open.");
  const auto input = e.inputs.find(document);
  if (input != e.inputs.end()) {
    // Has to come before the input is freed, since its address is the key. An entry left behind
    // would make a freed address look like a known record.
    e.documentOfInput.erase(input->second.get());
    e.inputs.erase(input);
  }
  return Answered("A2iARC_CloseDocument", 0);
}

TARN_C_EXPORT int A2iARC_CloseDocumentTable(A2iARC_Id* table) {
  const BusyClock busy;
  TARN_A2IA_ENTER("CloseDocumentTable");
  if (table == nullptr || e.tables.erase(*table) == 0)
    return Refuse(e, "A2iARC_CloseDocumentTable", "The document table is not open.");
  return Answered("A2iARC_CloseDocumentTable", 0);
}

TARN_C_EXPORT int A2iARC_CloseChannel(A2iARC_Id channel) {
  const BusyClock busy;
  TARN_A2IA_ENTER("CloseChannel");
  if (e.channels.erase(channel) == 0) return Refuse(e, "A2iARC_CloseChannel", "The channel is not open.");
  return Answered("A2iARC_CloseChannel", 0);
}

// Not an engine entry point: the nanoseconds spent inside the entry points
// since the library was loaded.
TARN_C_EXPORT int64_t TarnA2iAStandIn_BusyNanoseconds() { return g_busyNanoseconds.load(); }
