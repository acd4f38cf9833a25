// The expat-driven XML reader behind XmlSaxParser. expat is C code: nothing
// may be thrown through it, so the handlers catch every exception, stop the
// parser and keep the exception, which Parse throws again once expat has
// returned.
#include "tarn/XmlSaxParser.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

#include "tarn/platform/Files.h"
#include "tarn/platform/Text.h"

namespace Tarn {

// Drives expat over a block of memory or a file and passes its events to a stack of receivers.
// Parse resets the state, puts the caller's receiver at the bottom and feeds the bytes. At a start
// event the top receiver may call PushCallback to hand the element to another receiver, which then
// gets the events up to the end of that element unless it hands some on itself. Text is gathered
// separately for each open element and can be read with GetCharacters during the end event.
void XmlDefaultCallback::OnStartDocument(XmlSaxParser*) {}
void XmlDefaultCallback::OnEndDocument(XmlSaxParser*) {}
void XmlDefaultCallback::OnStartElement(XmlSaxParser*, const unsigned char*,
                                        const unsigned char**) {}
void XmlDefaultCallback::OnEndElement(XmlSaxParser*, const unsigned char*) {}

namespace {

// A receiver may hand an element on to another one, which may hand it on
// again; a longer chain than this can only be a loop.
constexpr int kMaxHandOvers = 64;

// Frees the parser on every way out of Parse, including the exceptions it throws.
struct ParserDeleter {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
using ParserPtr = std::unique_ptr<XML_ParserStruct, ParserDeleter>;

// expat knows UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; files written
// by older tools also declare "windows-1252", whose bytes all stand for one
// character each.
int UnknownEncoding(void*, const XML_Char* name, XML_Encoding* info) {
  const std::string encoding = name;
  std::string lower;
  for (char c : encoding) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  if (lower != "windows-1252" && lower != "cp1252") return XML_STATUS_ERROR;
  // Each entry maps one byte to its character. With no multi-byte sequences in the map, expat
  // needs no convert function and the pointers below can be null.
  for (int byte = 0; byte < 256; ++byte)
    info->map[byte] = static_cast<int>(tarn::platform::AnsiByteToChar(static_cast<unsigned char>(byte)));
  info->data = nullptr;
  info->convert = nullptr;
  info->release = nullptr;
  return XML_STATUS_OK;
}

// Has to run while the parser still exists and holds the position of the error.
std::wstring ParseErrorDetail(XML_Parser parser) {
  std::wstring detail = L"line " + std::to_wstring(XML_GetCurrentLineNumber(parser)) +
                        L", column " + std::to_wstring(XML_GetCurrentColumnNumber(parser)) + L": ";
  detail += tarn::platform::FromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
  return detail;
}

}  // namespace

// The C entry points that expat calls; each forwards to the parser object.
struct XmlSaxParser::Handlers {
  // Lives on the stack of Parse and reaches the handlers as expat's user data, so it must outlast
  // every XML_Parse call.
  struct Context {
    XmlSaxParser* self;
    XML_Parser parser;
    std::exception_ptr failure;
  };

  template <class Call>
  static void Guard(void* data, Call call) {
    Context* context = static_cast<Context*>(data);
    // expat may still deliver some events after it has been stopped. Dropping them keeps the first
    // exception and spares the receivers calls after a failure.
    if (context->failure) return;
    try {
      call(context->self);
    } catch (...) {
      context->failure = std::current_exception();
      // XML_FALSE makes the stop final: XML_Parse returns an error status, which ends the feeding
      // loop.
      XML_StopParser(context->parser, XML_FALSE);
    }
  }

  static void Start(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guard(data, [&](XmlSaxParser* self) { self->StartElement(name, attributes); });
  }
  static void End(void* data, const XML_Char* name) {
    Guard(data, [&](XmlSaxParser* self) { self->EndElement(name); });
  }
  static void Text(void* data, const XML_Char* text, int length) {
    Guard(data, [&](XmlSaxParser* self) { self->CharacterData(text, length); });
  }
};

XmlSaxParser::XmlSaxParser() = default;
XmlSaxParser::~XmlSaxParser() = default;

void XmlSaxParser::Parse(const void* data, size_t size, XmlSaxCallback* callback) {
  // The bottom frame has depth 0, while elements start at 1, so no end event removes it.
  m_callbacks.assign(1, Frame{callback != nullptr ? callback : &m_defaultCallback, 0});
  m_depth = 0;
  m_pendingCallback = nullptr;
  m_openTexts.clear();
  m_characters.clear();

  ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) throw BaseException(ErrorId::kOutOfMemory);
  Handlers::Context context{this, parser.get(), nullptr};
  XML_SetUserData(parser.get(), &context);
  XML_SetElementHandler(parser.get(), &Handlers::Start, &Handlers::End);
  XML_SetCharacterDataHandler(parser.get(), &Handlers::Text);
  XML_SetUnknownEncodingHandler(parser.get(), &UnknownEncoding, nullptr);
  // Entities are expanded only from the document's own internal subset;
  // nothing outside is fetched.
  XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);

  m_callbacks.back().callback->OnStartDocument(this);

  // expat takes the length as an int: feed large inputs in pieces.
  constexpr size_t kPiece = size_t{1} << 30;
  const char* bytes = static_cast<const char*>(data);
  size_t done = 0;
  XML_Status status = XML_STATUS_OK;
  // The body runs once even for empty input, so expat sees the final call and reports the missing
  // element as an error.
  do {
    // At most 2^30 bytes, which fits an int. An input of 2.5 GiB goes in as pieces of 1, 1 and 0.5
    // GiB, and only the third is marked as last.
    const size_t piece = std::min(kPiece, size - done);
    const bool last = done + piece == size;
    status = XML_Parse(parser.get(), bytes + done, static_cast<int>(piece), last ? XML_TRUE : XML_FALSE);
    done += piece;
  } while (status == XML_STATUS_OK && done < size);

  // Comes before the status test, because a stopped parser also returns an error status and the
  // receiver's own exception would be hidden behind a format error.
  if (context.failure) std::rethrow_exception(context.failure);
  if (status != XML_STATUS_OK) throw XMLFormatException(kXmlMalformed, ParseErrorDetail(parser.get()));

  m_callbacks.front().callback->OnEndDocument(this);
  m_callbacks.resize(1);
}

void XmlSaxParser::ParseFile(const std::wstring& path, XmlSaxCallback* callback) {
  std::string bytes;
  if (!tarn::platform::ReadWholeFile(path, bytes))
    throw FileIOException(ErrorId::kStreamRead, path);
  Parse(bytes.data(), bytes.size(), callback);
}

// Only records the receiver; StartElement acts on it once the running OnStartElement has returned.
// If it is called twice in one event, the later call wins. The receiver is not owned and must live
// until its element ends.
void XmlSaxParser::PushCallback(XmlSaxCallback* callback) {
  if (callback != nullptr) m_pendingCallback = callback;
}

// Has text only during OnEndElement; during a start event it is empty.
std::wstring XmlSaxParser::GetCharacters() const {
  return tarn::platform::FromUtf8(m_characters);
}

void XmlSaxParser::StartElement(const char* name, const char** attributes) {
  if (m_depth >= kMaxDepth)
    throw XMLFormatException(kXmlMalformed, L"elements nested deeper than " +
                                                std::to_wstring(kMaxDepth) + L" levels");
  ++m_depth;
  // One buffer per open element keeps texts apart: in <a>x<b>y</b>z</a>, b gets "y" and a gets
  // "xz".
  m_openTexts.emplace_back();
  const auto* uname = reinterpret_cast<const unsigned char*>(name);
  const auto** uattributes = reinterpret_cast<const unsigned char**>(attributes);

  m_pendingCallback = nullptr;
  m_callbacks.back().callback->OnStartElement(this, uname, uattributes);
  // Each round repeats the same start event for the receiver just named, until one keeps the
  // element. The limit allows 64 rounds; another request after that throws.
  for (int handOvers = 0; m_pendingCallback != nullptr; ++handOvers) {
    if (handOvers == kMaxHandOvers)
      throw XmlException(kXmlMalformed, L"element handed over in a loop");
    XmlSaxCallback* next = m_pendingCallback;
    m_pendingCallback = nullptr;
    // A receiver that already holds this element and names itself again is not called a second
    // time.
    if (next == m_callbacks.back().callback && m_callbacks.back().depth == m_depth) continue;
    m_callbacks.push_back(Frame{next, m_depth});
    next->OnStartElement(this, uname, uattributes);
  }
}

void XmlSaxParser::EndElement(const char* name) {
  // Moved out before the call, so that GetCharacters returns the text of the ending element.
  m_characters = std::move(m_openTexts.back());
  m_openTexts.pop_back();
  m_pendingCallback = nullptr;
  // Only the top receiver learns of the end; those that handed the element on at its start do not.
  m_callbacks.back().callback->OnEndElement(this, reinterpret_cast<const unsigned char*>(name));
  m_pendingCallback = nullptr;
  while (m_callbacks.size() > 1 && m_callbacks.back().depth == m_depth) m_callbacks.pop_back();
  m_characters.clear();
  // Must come after the pops, which compare with the depth of the ending element. With frames at
  // depths 0, 1 and 2, an end at depth 2 removes only the last one.
  --m_depth;
}

void XmlSaxParser::CharacterData(const char* text, int length) {
  // expat may split one run of text over several calls, hence the append.
  if (!m_openTexts.empty()) m_openTexts.back().append(text, static_cast<size_t>(length));
}

// A negative length means the text ends with a zero byte. Null text gives an empty result.
void XmlSaxParser::ConvertString(const unsigned char* text, int length, std::wstring& result) {
  if (text == nullptr) {
    result.clear();
    return;
  }
  const char* bytes = reinterpret_cast<const char*>(text);
  const size_t size = length < 0 ? std::char_traits<char>::length(bytes) : static_cast<size_t>(length);
  result = tarn::platform::FromUtf8(std::string_view(bytes, size));
}

}  // namespace Tarn
