// The streaming XML writer: escaping, indentation and the checks that keep
// its output well-formed.
#include "tarn/XmlOutStream.h"

#include <algorithm>

#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

// Builds an XML document as UTF-8 text while keeping a stack of the open elements. CreateNode
// pushes an entry and leaves its start tag unfinished, so that AddProperty can still write into
// it; the first content or child finishes the tag, and CloseNode pops the entry. Calls in an order
// that would break the document end in an exception, and Close ends whatever is still open.
constexpr size_t kIndentWidth = 2;
constexpr wchar_t kReplacement = 0xFFFD;

// The characters XML 1.0 can carry.
bool IsXmlChar(wchar_t c) {
  const uint32_t u = static_cast<uint32_t>(c);
  return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) ||
         (u >= 0xE000 && u <= 0xFFFD) || (u >= 0x10000 && u <= 0x10FFFF);
}

// The text as UTF-8 with the markup characters escaped. In attributes the
// white-space controls become references, because a reader turns them into
// spaces otherwise; in text only the carriage return, which a reader would
// fold into a line feed.
std::string Escape(std::wstring_view text, bool attribute) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    // XML 1.0 has no way to write a character such as U+0001, not even as a reference, so U+FFFD
    // takes its place.
    if (!IsXmlChar(c)) c = kReplacement;
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      // Escaping this one also keeps "]]>" out of the text, where XML forbids it.
      case L'>': out += L"&gt;"; break;
      case L'"': out += attribute ? L"&quot;" : L"\""; break;
      case L'\t': out += attribute ? L"&#9;" : L"\t"; break;
      case L'\n': out += attribute ? L"&#10;" : L"\n"; break;
      case L'\r': out += L"&#13;"; break;
      default: out += c; break;
    }
  }
  return tarn::platform::ToUtf8(out);
}

// Bytes from 0x80 up are accepted, so UTF-8 names beyond ASCII pass without being decoded. The
// parameter must be unsigned: as a negative char such a byte would fail the comparison.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Callers test before they change anything, so a refused call leaves the text and the stack as
// they were.
[[noreturn]] void Misuse(const std::string& what, const std::string& name) {
  throw XmlException(kXmlWriterMisuse,
                     tarn::platform::FromUtf8(what) + L" \"" + tarn::platform::FromUtf8(name) + L"\"");
}

}  // namespace

TarnXmlOutStream::TarnXmlOutStream(StorageType type) : m_storageType(type) {}

TarnXmlOutStream::~TarnXmlOutStream() = default;

bool TarnXmlOutStream::IsValidName(const std::string& name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

// The '>' is held back until something follows, which lets CloseNode write an element without
// content or children as <a/>.
void TarnXmlOutStream::FinishStartTag() {
  if (!m_startTagOpen) return;
  m_text += '>';
  m_startTagOpen = false;
}

void TarnXmlOutStream::NewLine(size_t depth) {
  m_text += '\n';
  m_text.append(depth * kIndentWidth, ' ');
}

void TarnXmlOutStream::CreateNode(const std::string& name) {
  if (!IsValidName(name)) Misuse("invalid element name", name);
  FinishStartTag();
  if (!m_open.empty()) {
    Open& parent = m_open.back();
    parent.hasChildren = true;
    // The size before the push is the depth of the new element: under the root it is 1, giving two
    // spaces. A parent with content gets no line break, because the white space would become part
    // of its text.
    if (!parent.hasContent) NewLine(m_open.size());
  }
  m_text += '<';
  m_text += name;
  m_open.push_back(Open{name, {}, false, false});
  m_startTagOpen = true;
}

void TarnXmlOutStream::AddProperty(const std::string& name, const std::wstring& value) {
  if (!m_startTagOpen) Misuse("property outside a start tag", name);
  if (!IsValidName(name)) Misuse("invalid property name", name);
  // Names are remembered per element, since XML allows an attribute name once in a start tag.
  std::vector<std::string>& names = m_open.back().properties;
  if (std::find(names.begin(), names.end(), name) != names.end()) Misuse("repeated property", name);
  names.push_back(name);
  m_text += ' ';
  m_text += name;
  m_text += "=\"";
  m_text += Escape(value, true);
  m_text += '"';
}

void TarnXmlOutStream::AddContent(const std::wstring& text) {
  if (m_open.empty()) Misuse("content outside an element", std::string());
  FinishStartTag();
  // Set for empty text too, so an element given empty content is written as <a></a> and not as
  // <a/>.
  m_open.back().hasContent = true;
  m_text += Escape(text, false);
}

void TarnXmlOutStream::CloseNode(const std::string& name) {
  if (m_open.empty() || m_open.back().name != name) Misuse("closing an element that is not open", name);
  const Open& node = m_open.back();
  if (m_startTagOpen) {
    m_text += "/>";
    m_startTagOpen = false;
  } else {
    // Puts the end tag on its own line at the element's own depth, one less than the stack size,
    // because the entry is still on it.
    if (node.hasChildren && !node.hasContent) NewLine(m_open.size() - 1);
    m_text += "</";
    m_text += name;
    m_text += '>';
  }
  // Close passes the name stored in this very entry, so neither name nor node may be read after
  // the pop.
  m_open.pop_back();
  if (m_open.empty()) m_text += '\n';
}

void TarnXmlOutStream::Close() {
  while (!m_open.empty()) CloseNode(m_open.back().name);
}

}  // namespace Tarn
