// XDocChar: one recognised character with its box, text, confidence,
// rejection flag and alternative readings. Reference counted; a character
// tells its callback (its collection) when its text changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/XDocCallbacks.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT XDocChar : public XmlSaxCallback {
 public:
  static XDocChar* Create();
  int32_t AddRefCount();
  int32_t Release();
  // A new character with the same values; the alternatives are cloned too.
  XDocChar* Clone() const;

  // Copies share the alternatives and take no reference on them.
  XDocChar(const XDocChar&) = default;
  XDocChar& operator=(const XDocChar&) = default;

  void SetCallback(XDocCharCallback* callback) { m_callback = callback; }
  int32_t GetLeft() const { return m_left; }
  int32_t GetTop() const { return m_top; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  const std::wstring& GetText() const { return m_text; }
  double GetConf() const { return m_conf; }
  bool GetIsRejected() const { return m_rejected; }
  int32_t GetAlternativeCount() const { return static_cast<int32_t>(m_alternatives.size()); }

  void SetLeft(int32_t v);
  void SetTop(int32_t v);
  void SetWidth(int32_t v);
  void SetHeight(int32_t v);
  void SetText(const std::wstring& text);
  void SetConf(double v);
  void SetIsRejected(bool v);
  // Takes its own reference on the alternative.
  void AppendAlternative(XDocChar* alternative);
  // Throws CollectionException 1001 outside 0..count-1.
  XDocChar* GetAlternative(int32_t index) const;

  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocChar() = default;
  ~XDocChar() override;

 private:
  void ReleaseAlternatives();
  XDocCharCallback* m_callback = nullptr;
  int32_t m_refCount = 0;  // the host's reference count
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::wstring m_text;
  double m_conf = 0.0;
  bool m_rejected = false;
  int32_t m_reserved = 0;
  std::vector<XDocChar*> m_alternatives;
};

}  // namespace Tarn
