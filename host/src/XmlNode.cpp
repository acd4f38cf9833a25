// The host's members of XmlNode: children and properties, the typed property
// converters (C locale, whole-text parsing), and reading itself from parser
// events.
#include "tarn/XmlNode.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "tarn/ListIterator.h"
#include "tarn/XmlSaxParser.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

// Holds one element of an XML tree: a name, optional content, a list of counted references to
// children and a list of properties the node owns. Property values are kept as text; the typed
// setters format their value for AddProperty, and the typed getters parse it on every call and
// fall back to the caller's default. While a document is read, a node without a name takes the
// first start event as its own element, and a later one makes it create a child and pass the
// element on. The text of an element is taken at its end event.
const std::wstring kEmptyText;

// Enough significant digits for every double to read back as itself.
constexpr int kDoubleDigits = 17;

bool IsXmlSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

bool IsAllSpace(const std::wstring& text) {
  for (wchar_t c : text)
    if (!IsXmlSpace(c)) return false;
  return true;
}

// The text without surrounding white space, ASCII only (as XML defines it).
std::string Trimmed(const std::wstring& text) {
  // For " 42\n" begin stops at 1 and end at 3, which gives "42". Text of white space alone ends as
  // an empty string, the same result as for a character beyond ASCII, and both number parsers
  // refuse it.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsXmlSpace(text[begin])) ++begin;
  while (end > begin && IsXmlSpace(text[end - 1])) --end;
  std::string narrow;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] > 0x7F) return std::string();  // no number has other characters
    narrow += static_cast<char>(text[i]);
  }
  return narrow;
}

// A decimal integer filling the whole text, within [low, high].
bool ParseInteger(const std::wstring& text, long long low, long long high, long long& value) {
  const std::string digits = Trimmed(text);
  if (digits.empty()) return false;
  // strtoll reports overflow through errno and leaves it alone on success, so an old value has to
  // be cleared first.
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(digits.c_str(), &end, 10);
  // The end test refuses leftovers: "12px" stops after two of its four characters. The value is
  // stored only after every test has passed, so the caller's variable is untouched on failure.
  if (errno != 0 || end != digits.c_str() + digits.size() || parsed < low || parsed > high)
    return false;
  value = parsed;
  return true;
}

// The C locale's number reading, whatever locale the process runs in.
class CNumericLocale {
 public:
  CNumericLocale() : m_locale(newlocale(LC_NUMERIC_MASK, "C", nullptr)) {}
  ~CNumericLocale() {
    if (m_locale != nullptr) freelocale(m_locale);
  }
  locale_t get() const { return m_locale; }

 private:
  locale_t m_locale;
};

bool ParseDouble(const std::wstring& text, double& value) {
  // Created on the first call and shared by later ones. If newlocale fails, the null locale makes
  // every parse fail, and GetPropertyDouble then returns its default.
  static const CNumericLocale cLocale;
  const std::string digits = Trimmed(text);
  // Decimal only: the reader would take hexadecimal floating point too.
  if (digits.empty() || cLocale.get() == nullptr || digits.find_first_of("xX") != std::string::npos)
    return false;
  char* end = nullptr;
  const double parsed = strtod_l(digits.c_str(), &end, cLocale.get());
  // The decimal separator is the point: "1,5" stops at the comma, one character in, and is refused
  // as a whole.
  if (end != digits.c_str() + digits.size()) return false;
  value = parsed;
  return true;
}

std::wstring Lowercase(const std::wstring& text) {
  std::wstring lower = text;
  for (wchar_t& c : lower)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + (L'a' - L'A'));
  return lower;
}

}  // namespace

// The reference taken here belongs to the caller, who passes it on with AddChild or gives it back
// with Release.
XmlNode* XmlNode::Create(const std::wstring& name) {
  XmlNode* node = new (std::nothrow) XmlNode(name);
  if (node == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  node->AddRefCount();
  return node;
}

// An empty name leaves the node uninitialized, which is what makes OnStartElement read the next
// start event as this node's own element.
XmlNode::XmlNode(const std::wstring& name) : m_initialized(!name.empty()), m_name(name) {}

XmlNode::XmlNode(const XmlNode& other)
    : Composite(other), XmlSaxCallback(other) {
  CopyFrom(other);
}

XmlNode& XmlNode::operator=(const XmlNode& other) {
  if (this == &other) return *this;
  Composite::operator=(other);
  // Take the new references before giving back the old ones: the other
  // node's children may be ours as well.
  XmlNode copy(other);
  // Empties both lists before the swaps, so the local copy leaves with empty lists and its
  // destructor releases nothing.
  ReleaseAll();
  m_initialized = copy.m_initialized;
  m_name = copy.m_name;
  m_isContent = copy.m_isContent;
  m_content = copy.m_content;
  m_children.swap(copy.m_children);
  m_properties.swap(copy.m_properties);
  return *this;
}

// Appends to the lists, so it expects them empty, as they are in a new object. Children are shared
// by reference, and a change made to a child shows in both nodes; properties are duplicated and
// belong to this node alone.
void XmlNode::CopyFrom(const XmlNode& other) {
  m_initialized = other.m_initialized;
  m_name = other.m_name;
  m_isContent = other.m_isContent;
  m_content = other.m_content;
  // Each list grows before the reference is taken or the copy let go, so a
  // list that cannot grow loses nothing.
  for (XmlNode* child : other.m_children) {
    m_children.push_back(child);
    child->AddRefCount();
  }
  for (const XmlProperty* property : other.m_properties) {
    auto copy = std::make_unique<XmlProperty>(*property);
    m_properties.push_back(copy.get());
    copy.release();
  }
}

XmlNode::~XmlNode() { ReleaseAll(); }

// Gives back one reference per child entry, which matches the one that AddChild took over or
// CopyFrom added. Pointers handed out by GetProperty are invalid afterwards.
void XmlNode::ReleaseAll() {
  for (XmlNode* child : m_children) child->Release();
  m_children.clear();
  for (XmlProperty* property : m_properties) delete property;
  m_properties.clear();
}

void XmlNode::SetName(const std::wstring& name) {
  m_name = name;
  m_initialized = true;
}

void XmlNode::SetContent(const std::wstring& content) {
  m_content = content;
  m_isContent = true;
}

// Takes over the caller's reference without adding one. A caller that wants to keep using the
// child independently of this node needs a reference of its own. Null is ignored and returned.
XmlNode* XmlNode::AddChild(XmlNode* child) {
  if (child != nullptr) m_children.push_back(child);
  return child;
}

// A node of another type is not added, and its reference then stays with the caller.
void XmlNode::AddChild(Node* child) {
  if (auto* node = dynamic_cast<XmlNode*>(child)) AddChild(node);
}

// The list's reference passes to the caller, so there is no Release here. An index past the end
// gives null.
Node* XmlNode::RemoveChild(unsigned int index) {
  if (index >= m_children.size()) return nullptr;
  auto position = std::next(m_children.begin(), static_cast<std::ptrdiff_t>(index));
  XmlNode* child = *position;
  m_children.erase(position);
  return child;
}

Iterator* XmlNode::CreateIterator() { return ListIterator::Create(m_children); }

// Looks at direct children only and replaces whatever the result held. The pointers are borrowed:
// no references are added for them.
void XmlNode::FilterChildren(std::list<XmlNode*>& result, const std::wstring& name) const {
  result.clear();
  for (XmlNode* child : m_children)
    if (child->GetName() == name) result.push_back(child);
}

XmlProperty* XmlNode::GetProperty(const std::wstring& name) {
  for (XmlProperty* property : m_properties)
    if (property->GetName() == name) return property;
  return nullptr;
}

// Replacing the value of an existing property keeps names unique, which the XML writer insists on.
// The returned pointer stays owned by the node.
XmlProperty* XmlNode::AddProperty(const std::wstring& name, const std::wstring& value) {
  if (XmlProperty* existing = GetProperty(name)) {
    existing->SetValue(value);
    return existing;
  }
  m_properties.push_back(new XmlProperty(name, value));
  return m_properties.back();
}

XmlProperty* XmlNode::AddPropertyBool(const std::wstring& name, bool value) {
  return AddProperty(name, value ? L"1" : L"0");
}

XmlProperty* XmlNode::AddPropertyLong(const std::wstring& name, int32_t value) {
  return AddProperty(name, std::to_wstring(value));
}

// Seventeen significant digits show the stored value rather than the typed one: 0.1 becomes
// 0.10000000000000001 and reads back as the same double.
XmlProperty* XmlNode::AddPropertyDouble(const std::wstring& name, double value) {
  return AddProperty(name, tarn::platform::FormatW(L"%.*g", kDoubleDigits, value));
}

// Returns a reference, so a missing property needs an empty string that outlives the call. The
// result does not tell a missing property from an empty one.
const std::wstring& XmlNode::GetPropertyText(const std::wstring& name) const {
  const XmlProperty* property = GetProperty(name);
  return property != nullptr ? property->GetValue() : kEmptyText;
}

// Case does not matter, so "TRUE" counts as true. White space is not trimmed, unlike in the
// numeric getters: " 1" gives the default.
bool XmlNode::GetPropertyBool(const std::wstring& name, bool defaultValue) const {
  const XmlProperty* property = GetProperty(name);
  if (property == nullptr) return defaultValue;
  const std::wstring value = Lowercase(property->GetValue());
  if (value == L"1" || value == L"true") return true;
  if (value == L"0" || value == L"false") return false;
  return defaultValue;
}

int32_t XmlNode::GetPropertyLong(const std::wstring& name, int32_t defaultValue) const {
  const XmlProperty* property = GetProperty(name);
  long long value = 0;
  // Parsed in 64 bits and then held to the 32-bit range, so "2147483648" gives the default instead
  // of wrapping.
  if (property == nullptr || !ParseInteger(property->GetValue(), std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max(), value))
    return defaultValue;
  return static_cast<int32_t>(value);
}

double XmlNode::GetPropertyDouble(const std::wstring& name, double defaultValue) const {
  const XmlProperty* property = GetProperty(name);
  double value = 0.0;
  if (property == nullptr || !ParseDouble(property->GetValue(), value)) return defaultValue;
  return value;
}

unsigned int XmlNode::GetPropertySizet(const std::wstring& name, unsigned int defaultValue) const {
  const XmlProperty* property = GetProperty(name);
  long long value = 0;
  // The lower bound of 0 already refuses "-5", but "-0" parses as 0 and would pass; the sign test
  // refuses that as well.
  if (property == nullptr || Trimmed(property->GetValue()).starts_with('-') ||
      !ParseInteger(property->GetValue(), 0, std::numeric_limits<unsigned int>::max(), value))
    return defaultValue;
  return static_cast<unsigned int>(value);
}

XmlNode* XmlNode::AddSubNodeText(const std::wstring& name, const std::wstring& text) {
  XmlNode* child = Create(name);
  child->SetContent(text);
  return AddChild(child);
}

// The first direct child of that name decides, even if its content is empty and a later one has
// some.
std::wstring XmlNode::GetSubNodeText(const std::wstring& name) const {
  for (const XmlNode* child : m_children)
    if (child->GetName() == name) return child->GetContent();
  return std::wstring();
}

void XmlNode::OnStartElement(XmlSaxParser* parser, const unsigned char* name,
                             const unsigned char** attributes) {
  // For <a><b/></a> the node for a has its name when b starts. It adds an unnamed child and pushes
  // it; the parser then repeats the start event for the child, which takes the lower path and
  // becomes b.
  if (m_initialized) {
    // A child element: the new child reads it whole.
    XmlNode* child = AddChild(Create());
    parser->PushCallback(child);
    return;
  }
  std::wstring text;
  XmlSaxParser::ConvertString(name, -1, text);
  SetName(text);
  // The array alternates names and values and ends with a null name, hence the step of two.
  for (const unsigned char** attribute = attributes; attribute != nullptr && *attribute != nullptr;
       attribute += 2) {
    std::wstring propertyName;
    std::wstring value;
    XmlSaxParser::ConvertString(attribute[0], -1, propertyName);
    XmlSaxParser::ConvertString(attribute[1], -1, value);
    AddProperty(propertyName, value);
  }
}

// The text is the element's own, without that of its children. White space alone is kept when
// there are no children, so <a> </a> has a single space as content.
void XmlNode::OnEndElement(XmlSaxParser* parser, const unsigned char*) {
  const std::wstring text = parser->GetCharacters();
  // White space between child elements is the indentation of the file.
  if (!text.empty() && (m_children.empty() || !IsAllSpace(text))) SetContent(text);
}

}  // namespace Tarn
