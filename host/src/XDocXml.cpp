// Typed attribute reading and writing of the document-model XML.
#include "internal/XDocXml.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "tarn/XmlSaxParser.h"

namespace Tarn::detail {
namespace {

// Converts between XML attribute text and typed values. The readers look a name up with Find and
// return the caller's fallback when the attribute is missing or, for numbers and flags, does not
// parse, so a bad value raises no error. The Put functions write the matching forms through the
// output stream.
template <class T>
T ParseNumber(const char* text, T fallback) {
  if (!text) return fallback;
  std::string_view v(text);
  T value{};
  auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text must be a number in range: "12" gives 12, while "12px", " 12", an empty text or
  // "99999999999" for an int32_t give the fallback.
  if (error != std::errc() || end != v.data() + v.size()) return fallback;
  return value;
}

// The shortest form that reads back to the same value is written, independent of locale, and fits
// the buffer for the types used here.
template <class T>
void PutNumber(TarnXmlOutStream& out, const char* name, T value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::wstring text(buffer, result.ptr);
  out.AddProperty(name, text);
}

}  // namespace

const char* Attributes::Find(const char* name) const {
  if (!m_attributes) return nullptr;
  // The array alternates names and values, hence the step of two, and ends at a null pointer.
  for (const unsigned char** a = m_attributes; a[0] && a[1]; a += 2)
    if (std::strcmp(reinterpret_cast<const char*>(a[0]), name) == 0) return reinterpret_cast<const char*>(a[1]);
  return nullptr;
}

std::wstring Attributes::Text(const char* name, const std::wstring& fallback) const {
  const char* v = Find(name);
  if (!v) return fallback;
  std::wstring result;
  XmlSaxParser::ConvertString(reinterpret_cast<const unsigned char*>(v), -1, result);
  return result;
}

int32_t Attributes::Long(const char* name, int32_t fallback) const { return ParseNumber<int32_t>(Find(name), fallback); }
// The range check also covers the fallback: for a missing attribute with fallback 0 and range 1 to
// 3, the result is `outside`, not 0.
int32_t Attributes::Choice(const char* name, int32_t fallback, int32_t lowest, int32_t highest,
                           int32_t outside) const {
  int32_t v = Long(name, fallback);
  return v < lowest || v > highest ? outside : v;
}

uint32_t Attributes::ULong(const char* name, uint32_t fallback) const {
  return ParseNumber<uint32_t>(Find(name), fallback);
}
double Attributes::Double(const char* name, double fallback) const { return ParseNumber<double>(Find(name), fallback); }

// The comparison is exact, so "True" or "yes" gives the fallback.
bool Attributes::Bool(const char* name, bool fallback) const {
  const char* v = Find(name);
  if (!v) return fallback;
  if (std::strcmp(v, "1") == 0 || std::strcmp(v, "true") == 0) return true;
  if (std::strcmp(v, "0") == 0 || std::strcmp(v, "false") == 0) return false;
  return fallback;
}

void PutLong(TarnXmlOutStream& out, const char* name, int32_t value) { PutNumber(out, name, value); }
void PutULong(TarnXmlOutStream& out, const char* name, uint32_t value) { PutNumber(out, name, value); }
void PutDouble(TarnXmlOutStream& out, const char* name, double value) { PutNumber(out, name, value); }
void PutBool(TarnXmlOutStream& out, const char* name, bool value) { out.AddProperty(name, value ? L"1" : L"0"); }
void PutText(TarnXmlOutStream& out, const char* name, const std::wstring& value) { out.AddProperty(name, value); }

}  // namespace Tarn::detail
