// RecogProfiles: a project's recognition profiles (page and zone profiles of
// every recognizer), each with a numeric id and a unique name, and the ids of
// the project's default page, zone OCR and zone OMR profiles.
//
// GetItemById resolves the special ids kDefaultZoneOcrId (-2) and
// kDefaultZoneOmrId (-3) to the default zone OCR and OMR profiles; an id
// that names no profile (also a special id whose default names none) throws
// CollectionException 1002 with the id asked for. ImportFromXml reads a
// profile from its XML text through the factory registered for its class,
// gives it a new id and a unique name, appends it and returns the id; text
// it cannot read throws RecogProfileException kErrorImport.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/CollectionEx.h"
#include "tarn/RecogProfile.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XmlNode;

class TARN_EXPORT RecogProfiles : public CollectionEx<RecogProfile> {
 public:
  static constexpr int32_t kDefaultZoneOcrId = -2;
  static constexpr int32_t kDefaultZoneOmrId = -3;
  static constexpr int32_t kNoProfile = -1;
  static constexpr int32_t kErrorImport = 1;

  static RecogProfiles* Create();

  RecogProfiles(const RecogProfiles& other) = default;
  RecogProfiles& operator=(const RecogProfiles& other) = default;

  int32_t GetDefaultProfileIdPr() { return defaultPr_; }
  void SetDefaultProfileIdPr(int32_t id) { defaultPr_ = id; }
  int32_t GetDefaultProfileIdZrOcr() { return defaultZrOcr_; }
  void SetDefaultProfileIdZrOcr(int32_t id) { defaultZrOcr_ = id; }
  int32_t GetDefaultProfileIdZrOmr() { return defaultZrOmr_; }
  void SetDefaultProfileIdZrOmr(int32_t id) { defaultZrOmr_ = id; }

  void Clear() override;
  RecogProfile* GetItemById(int32_t id);
  int32_t ImportFromXml(std::wstring& xml);

  // A profile read from its node through the registered factory of its
  // class (one reference for the caller), or null when no factory knows the
  // class or the node is refused.
  static RecogProfile* CreateFromXmlNode(XmlNode* node);

 protected:
  RecogProfiles() = default;
  ~RecogProfiles() override = default;

 private:
  int32_t defaultPr_ = kNoProfile;
  int32_t defaultZrOcr_ = kNoProfile;
  int32_t defaultZrOmr_ = kNoProfile;
};

}  // namespace Tarn
