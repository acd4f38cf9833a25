// XDocChars: a character collection (the characters of a zone result or a
// sub-field) with the text, bounding rectangle and confidences computed
// from its characters.
//
// Derived values, computed on demand and cached until a character or the
// list changes:
//   text      the characters' texts joined in order;
//   rectangle the union of the boxes of the characters that have a box
//             (width and height above 0); all 0 when none has one;
//   GetConfAvg the mean confidence, GetConfMin the least (0.0 when empty).
//
// Save(writer, name) writes the collection as one XML element of that name
// (also when it is empty), in the form the document file uses:
//   <name><Char Left="" Top="" Width="" Height="" Text="" Conf="" Rejected="">
//           <CharAlternative .../>...   (the same values, per alternative)
//         </Char>...</name>
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Collection.h"
#include "tarn/XDocCallbacks.h"
#include "tarn/XDocChar.h"
#include "tarn/XmlSaxCallback.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TarnXmlOutStream;

class TARN_EXPORT XDocChars : public Collection<XDocChar>, public XmlSaxCallback, public XDocCharCallback {
 public:
  static XDocChars* Create();
  // A new collection holding clones of the characters.
  XDocChars* Clone() const;

  XDocChars(const XDocChars&) = default;
  XDocChars& operator=(const XDocChars&) = default;

  void SetCallback(XDocCharsCallback* callback) { m_callback = callback; }
  void Invalidate() { m_cacheValid = false; }

  void Clear() override;
  void AppendItem(XDocChar* item);
  // Appends every character of the other collection (each takes a reference).
  void AppendItems(XDocChars* other);
  void InsertItem(int32_t index, XDocChar* item);
  void RemoveItem(int32_t index);

  std::wstring GetText();
  int32_t GetLeft();
  int32_t GetTop();
  int32_t GetWidth();
  int32_t GetHeight();
  double GetConfAvg();
  double GetConfMin();

  void Save(TarnXmlOutStream* writer, const std::string& name);

  void OnXDocCharTextChanged() override;
  void OnStartElement(XmlSaxParser* parser, const unsigned char* name, const unsigned char** attributes) override;
  void OnEndElement(XmlSaxParser* parser, const unsigned char* name) override;

 protected:
  XDocChars() = default;
  ~XDocChars() override;

 private:
  void Changed();
  void Compute();

  XDocCharsCallback* m_callback = nullptr;
  bool m_cacheValid = false;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  std::wstring m_text;
  double m_confAvg = 0.0;
  double m_confMin = 0.0;
};

}  // namespace Tarn
