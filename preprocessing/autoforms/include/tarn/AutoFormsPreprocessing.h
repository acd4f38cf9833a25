// AutoFormsPreprocessing: the preprocessing method "AutoFormsPrep", which
// removes what a form prints (lines, combs, check boxes, simple boxes,
// underlines and label words) from bitonal page images before recognition.
//
// It keeps deletion zones (rectangles of the form with the things to delete
// inside them) and global deletion infos (everything found on the blank
// form). The forms tools fill the global infos from a field detection
// (InitializeFromFieldDetection), derive zones from a form definition and
// another method's global infos (InitializeFromAutoFormsPreprocessing),
// edit both, and store the method as XML; Preprocess then has every zone
// erase its infos from a copy of the page (see BackgroundDeletion.h for
// how the erasing works).
//
// Copies are deep: a copy owns copies of the zones and infos, so the copy
// and the original live and die apart. The auto registration is held, not
// owned: registration is not part of this library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/PreprocessingMethod.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class AutoRegistration;
class BackgroundDeletionInfo;
class BackgroundDeletionZone;
class FieldDetection;
class FormDef;
class Image;
class MatchResult;
class XmlNode;

class TARN_EXPORT AutoFormsPreprocessing : public PreprocessingMethod {
 public:
  // A new method holding one reference (BaseException 5 when it cannot be
  // made).
  static AutoFormsPreprocessing* Create();

  AutoFormsPreprocessing(const AutoFormsPreprocessing& other);
  AutoFormsPreprocessing& operator=(const AutoFormsPreprocessing& other);

  // The module's texts: the name, and the display name and description that
  // the first constructed method fills from the string table.
  static const std::wstring& ModuleName();
  static const std::wstring& ModuleDisplayName();
  static const std::wstring& ModuleDescription();

  const std::wstring& GetName() override { return ModuleName(); }
  const std::wstring& GetDisplayName() override { return ModuleDisplayName(); }
  const std::wstring& GetDescription() override { return ModuleDescription(); }

  // Not offered: null.
  Image* Preprocess(Image* image) override;
  // The image is a zone image cut from the page at the placed rectangle (at
  // the defined one when the placed one is empty). A copy of the defined
  // rectangle's size from the image's origin, with the first zone that
  // contains the defined rectangle applied (none: the plain copy).
  // ImageException 103 for a page that is not bitonal.
  Image* Preprocess(Image* image, MatchResult* match, int32_t definedLeft, int32_t definedTop,
                    int32_t definedWidth, int32_t definedHeight, int32_t placedLeft, int32_t placedTop,
                    int32_t placedWidth, int32_t placedHeight) override;
  // Not offered: null.
  Image* Preprocess(Image* image, MatchResult* match, int32_t left, int32_t top, int32_t width,
                    int32_t height) override;
  // A copy of the page with every zone applied in order (ImageException 103
  // for a page that is not bitonal).
  Image* Preprocess(Image* image, MatchResult* match) override;

  // A new node of that name with a "BDZ" child per zone and a "BDI" child
  // per global info; the caller owns it.
  XmlNode* Save(const std::wstring& name) override;
  // Replaces zones and global infos with those of the node; zones and infos
  // that cannot be read are skipped. The flags and the auto registration are
  // not stored.
  bool Load(XmlNode* node, std::wstring path, int32_t major, int32_t minor) override;

  // Editing (the forms tools).
  void InitializeFromFieldDetection(FieldDetection* detection);
  // Builds zones from the form's zones (clipped to the image, the clipped
  // rectangles written back into the form) with clones of the source's
  // global infos that overlap them. The source may be this method itself.
  // ImageException 103 for a page that is not bitonal.
  void InitializeFromAutoFormsPreprocessing(AutoFormsPreprocessing* source, FormDef* form, Image* image);
  // Holds the registration (not owned; see the header comment).
  void SetAutoRegistration(AutoRegistration* registration) { autoRegistration_ = registration; }
  AutoRegistration* GetAutoRegistration() const { return autoRegistration_; }

  int32_t GetBDZCount() const { return static_cast<int32_t>(zones_.size()); }
  bool GetBDZ(int32_t index, int32_t* left, int32_t* top, int32_t* width, int32_t* height) const;
  int32_t GetBDICount(int32_t zone) const;
  bool GetBDI(int32_t zone, int32_t index, int32_t* left, int32_t* top, int32_t* width, int32_t* height,
              int32_t* type) const;
  int32_t GetGBDICount() const { return static_cast<int32_t>(globalInfos_.size()); }
  bool GetGBDI(int32_t index, int32_t* left, int32_t* top, int32_t* width, int32_t* height, int32_t* type) const;
  // Appends a zone with clones of the source's global infos, labels apart,
  // that overlap the rectangle.
  void BDZAdd(AutoFormsPreprocessing* source, int32_t left, int32_t top, int32_t width, int32_t height);
  void DelBDZ(int32_t index);
  void DelBDI(int32_t zone, int32_t index);
  void DelGBDI(int32_t index);
  // Deletes the first zone of exactly this rectangle.
  void DeleteOMRZone(int32_t left, int32_t top, int32_t width, int32_t height);

  // The four removal flags handed to every zone (all true).
  bool GetRemovalFlag(int index) const { return index >= 0 && index < 4 ? flags_[index] : false; }

 protected:
  AutoFormsPreprocessing();
  ~AutoFormsPreprocessing() override;

 private:
  void Clear();
  void CopyFrom(const AutoFormsPreprocessing& other);
  Image* CopyAndApply(Image* image, MatchResult* match, const BackgroundDeletionZone* only, bool allZones,
                      int32_t width, int32_t height, bool safeCopy, int32_t originLeft, int32_t originTop);

  bool flags_[4] = {true, true, true, true};
  std::vector<BackgroundDeletionZone*> zones_;        // owned
  std::vector<BackgroundDeletionInfo*> globalInfos_;  // owned
  AutoRegistration* autoRegistration_ = nullptr;      // held, not owned
};

}  // namespace Tarn
