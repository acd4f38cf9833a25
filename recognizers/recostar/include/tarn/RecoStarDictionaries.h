// RecoStarDictionaries: the ordered list of a profile's user dictionaries.
// The list owns its dictionaries; a copy of the list holds copies of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/RecoStarDictionary.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XmlNode;

class TARN_EXPORT RecoStarDictionaries {
 public:
  RecoStarDictionaries() = default;
  RecoStarDictionaries(const RecoStarDictionaries& other);
  RecoStarDictionaries& operator=(const RecoStarDictionaries& other);
  virtual ~RecoStarDictionaries();

  void Clear();
  int32_t GetDictionaryCount() const { return static_cast<int32_t>(m_dictionaries.size()); }
  // Throws OutOfBoundsException 8 outside 0..count-1.
  RecoStarDictionary* GetDictionary(int32_t index) const;
  // Keeps the dictionaries whose names are given (exact match), in their
  // order, and appends one for each given name that no dictionary has
  // (without regard to case).
  void SetDictionaries(std::vector<std::wstring>& names);

  // The element "Dictionaries" with one "Dictionary" child per entry.
  XmlNode* SaveToXmlNode();
  bool LoadFromXmlNode(XmlNode* node);

 private:
  std::vector<RecoStarDictionary*> m_dictionaries;
};

}  // namespace Tarn
