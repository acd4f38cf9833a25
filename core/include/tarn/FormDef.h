// FormDef: a form definition file: the pages of a form, its reference
// image, its zones, how its pages are registered and how its zone images are
// preprocessed. Reference counted; Create returns one reference.
//
// File form (UTF-8 XML):
//
//   <FormDef Version="1" PageCount="1" RefImgPath="..." RegRefFilename="...">
//     <Registration TemplateFileName="..." RegModes="1"/>
//     <Zone Name="..." PageIndex="0" Left="0" Top="0" Width="10" Height="10"
//           StringTag="" LongTag="0" Type="0"/>
//     <Preprocessing OwnerZone="-1">
//       <Method Name="factory name" Enabled="1" Tag="0">...</Method>
//     </Preprocessing>
//   </FormDef>
//
// Load refuses a file that cannot be read, is not well-formed, has another
// root element or a newer version, a number that does not parse, a
// negative page count or zone size, a zone page below -1 (-1 is the last
// page), a second Registration or Preprocessing element, or a
// preprocessing method whose factory is not registered or that refuses its
// settings: it throws FileIOException 2004 with the path and leaves the
// definition as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/FormPreprocessing.h"
#include "tarn/FormRegistration.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class FormZone;

class TARN_EXPORT FormDef {
 public:
  static constexpr int32_t kFileVersion = 1;

  static FormDef* Create();
  int32_t AddRefCount();
  int32_t Release();

  FormDef(const FormDef& other) = delete;
  FormDef& operator=(const FormDef& other) = delete;

  void Load(const std::wstring& path);
  void Save(const std::wstring& path);

  int32_t GetPageCount() { return pageCount_; }
  void SetPageCount(int32_t count) { pageCount_ = count; }
  std::wstring GetRefImgPath() { return refImgPath_; }
  void SetRefImgPath(std::wstring path) { refImgPath_ = path; }
  unsigned int GetZoneCount() { return static_cast<unsigned int>(zones_.size()); }
  // Null at or above the count.
  FormZone* GetZone(unsigned int index);
  // The definition takes over the zone.
  void AddZone(FormZone* zone);
  const std::wstring& GetFilename() { return filename_; }
  void SetFilename(const std::wstring& name) { filename_ = name; }
  const std::wstring& GetRegRefFilename() { return regRefFilename_; }
  void SetRegRefFilename(const std::wstring& name) { regRefFilename_ = name; }

  FormRegistration& GetRegistration() { return registration_; }
  FormPreprocessing& GetPreprocessing() { return preprocessing_; }

 protected:
  FormDef() = default;
  ~FormDef();

 private:
  void ClearZones();

  int32_t pageCount_ = 0;
  std::wstring refImgPath_;
  std::vector<FormZone*> zones_;
  std::wstring filename_;
  std::wstring regRefFilename_;
  // Host state.
  int32_t refCount_ = 0;
  FormRegistration registration_;
  FormPreprocessing preprocessing_;
};

}  // namespace Tarn
