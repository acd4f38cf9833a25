// XmlProperty: one attribute of an XmlNode, a name and a text value.
#pragma once

#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT XmlProperty {
 public:
  XmlProperty(const std::wstring& name, const std::wstring& value)
      : m_name(name), m_value(value) {}
  XmlProperty(const XmlProperty&) = default;
  XmlProperty& operator=(const XmlProperty&) = default;
  ~XmlProperty() = default;

  const std::wstring& GetName() const { return m_name; }
  const std::wstring& GetValue() const { return m_value; }
  const std::wstring& SetValue(const std::wstring& value) {
    m_value = value;
    return m_value;
  }

 private:
  std::wstring m_name;
  std::wstring m_value;
};

}  // namespace Tarn
