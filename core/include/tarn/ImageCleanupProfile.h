// ImageCleanupProfile: a named image cleanup profile of a project: the
// preprocessing methods that clean zone images before recognition.
// Reference counted; Create returns one reference.
//
// XML form: <ImageCleanupProfile Id="1" Name="..."> with one <Method> child
// per preprocessing method (see ImagePreprocessing).
#pragma once

#include <cstdint>
#include <string>

#include "tarn/platform/Export.h"

namespace Tarn {

class ImagePreprocessing;
class XmlNode;

class TARN_EXPORT ImageCleanupProfile {
 public:
  static const wchar_t* const kElementName;

  static ImageCleanupProfile* Create();
  int32_t AddRefCount();
  int32_t Release();

  ImageCleanupProfile(const ImageCleanupProfile& other);
  ImageCleanupProfile& operator=(const ImageCleanupProfile& other);

  bool SaveXML(std::wstring& xml);
  bool LoadXML(std::wstring& xml);

 protected:
  ImageCleanupProfile();
  virtual ~ImageCleanupProfile();

 public:
  virtual XmlNode* SaveToXmlNode();
  virtual bool LoadFromXmlNode(XmlNode* node);
  virtual int32_t GetId() { return id_; }
  virtual void SetId(int32_t id) { id_ = id; }
  virtual std::wstring& GetName() { return name_; }
  virtual void SetName(const std::wstring& name) { name_ = name; }
  // A text naming the methods of the profile, joined by ", ".
  virtual std::wstring GetDescription();
  virtual ImagePreprocessing* GetImagePreprocessing();
  // Takes over the caller's object; the previous one is destroyed.
  virtual void SetImagePreprocessing(ImagePreprocessing* preprocessing);

 private:
  int32_t refCount_ = 0;
  int32_t id_ = 0;
  std::wstring name_;
  // Host state: the preprocessing, owned unless this object is a copy.
  ImagePreprocessing* preprocessing_ = nullptr;
  bool owner_ = true;
};

}  // namespace Tarn
