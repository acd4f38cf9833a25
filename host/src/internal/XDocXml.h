// Helpers of the document-model XML: reading typed attribute values from
// the parser's attribute array, and writing them through TarnXmlOutStream.
//
// Numbers are written and parsed in the C locale (std::to_chars and
// std::from_chars; doubles with the shortest form that reads back exactly);
// booleans as "1" and "0". A value that does not parse keeps the default.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/XmlOutStream.h"

namespace Tarn::detail {

class Attributes {
 public:
  explicit Attributes(const unsigned char** attributes) : m_attributes(attributes) {}
  // The raw UTF-8 value, or null.
  const char* Find(const char* name) const;
  std::wstring Text(const char* name, const std::wstring& fallback = L"") const;
  int32_t Long(const char* name, int32_t fallback) const;
  // An enumeration value: `outside` when the stored value lies outside
  // [lowest, highest], the fallback when there is none.
  int32_t Choice(const char* name, int32_t fallback, int32_t lowest, int32_t highest, int32_t outside) const;
  uint32_t ULong(const char* name, uint32_t fallback) const;
  double Double(const char* name, double fallback) const;
  bool Bool(const char* name, bool fallback) const;

 private:
  const unsigned char** m_attributes;
};

inline bool NameIs(const unsigned char* name, const char* expected) {
  return std::string_view(reinterpret_cast<const char*>(name)) == expected;
}

void PutLong(TarnXmlOutStream& out, const char* name, int32_t value);
void PutULong(TarnXmlOutStream& out, const char* name, uint32_t value);
void PutDouble(TarnXmlOutStream& out, const char* name, double value);
void PutBool(TarnXmlOutStream& out, const char* name, bool value);
void PutText(TarnXmlOutStream& out, const char* name, const std::wstring& value);

}  // namespace Tarn::detail
