// ImageCleanupProfiles: a project's image cleanup profiles, each with a
// numeric id and a unique name. ImportFromXml reads a profile from its XML
// text, gives it a new id and a unique name, appends it and returns the id;
// text it cannot read throws ImageCleanupProfileException kErrorImport.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/CollectionEx.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT ImageCleanupProfiles : public CollectionEx<ImageCleanupProfile> {
 public:
  static constexpr int32_t kErrorImport = 1;

  static ImageCleanupProfiles* Create();

  ImageCleanupProfiles(const ImageCleanupProfiles& other) = default;
  ImageCleanupProfiles& operator=(const ImageCleanupProfiles& other) = default;

  void Clear() override;
  int32_t ImportFromXml(std::wstring& xml);

 protected:
  ImageCleanupProfiles() = default;
  ~ImageCleanupProfiles() override = default;
};

}  // namespace Tarn
