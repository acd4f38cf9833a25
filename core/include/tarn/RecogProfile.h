// RecogProfile, PageRecogProfile and ZoneRecogProfile: the settings of one
// recognition engine, identified in a project by a numeric id and a unique
// name, and the creators of the matching recognizer.
//
// Profiles are reference counted; whoever creates one holds one reference.
// Their XML form (SaveToXmlNode, LoadFromXmlNode, SaveXML, LoadXML) is one
// element "RecogProfile" whose attributes the base writes and every derived
// profile extends with its own:
//   ClassName   the profile class (the key of its factory in the registry)
//   Type        1 page, 2 zone
//   Subtype     1 OCR, 2 OMR
//   Id, Name    the profile's id and name in its project
//   DetectOrientation  (page profiles) "1" or "0"
// LoadFromXmlNode reads Id and Name (and DetectOrientation); a node of
// another name is refused with false. LoadXML refuses text that is not
// well-formed XML with false and leaves the profile unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/RecogTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class XmlNode;
class RecogProfiles;
class ByteBuffer;
class PageRecognizer;
class ZoneRecognizer;
class PageRecognizerCallback;

class TARN_EXPORT RecogProfile {
 public:
  // Names of the element and of the base's attributes.
  static const wchar_t* const kElementName;
  static const wchar_t* const kAttrClassName;
  static const wchar_t* const kAttrType;
  static const wchar_t* const kAttrSubtype;
  static const wchar_t* const kAttrId;
  static const wchar_t* const kAttrName;

  RecogProfile(const RecogProfile& other)
      : refCount_(other.refCount_), id_(other.id_), name_(other.name_) {}
  RecogProfile& operator=(const RecogProfile& other) {
    refCount_ = other.refCount_;
    id_ = other.id_;
    name_ = other.name_;
    return *this;
  }

  int32_t AddRefCount();
  int32_t Release();

  // The whole profile as XML text (SaveToXmlNode through the virtual table).
  bool SaveXML(std::wstring& xml);
  bool LoadXML(std::wstring& xml);

 protected:
  RecogProfile();
  virtual ~RecogProfile();

 public:
  virtual const std::wstring& GetClassname() = 0;
  virtual const std::wstring& GetDisplayname() = 0;
  virtual const std::wstring& GetDescription() = 0;
  virtual RecogType GetType() = 0;
  virtual RecogSubtype GetSubtype() = 0;
  // True and nothing set unless a profile has something to warn about.
  virtual bool CheckForWarnings(eRecogProfileWarningType& type, std::wstring& title, std::wstring& text);
  // A new element with the base's attributes; the caller owns it. The flag
  // is handed through to derived profiles and not used by the base.
  virtual XmlNode* SaveToXmlNode(bool flag);
  virtual bool LoadFromXmlNode(XmlNode* node, bool flag);
  virtual int32_t GetId() { return id_; }
  virtual void SetId(int32_t id) { id_ = id; }
  virtual std::wstring& GetName() { return name_; }
  virtual void SetName(const std::wstring& name) { name_ = name; }
  virtual void Init(RecogProfiles* profiles);

 private:
  int32_t refCount_ = 0;
  int32_t id_ = 0;
  std::wstring name_;
};

class TARN_EXPORT PageRecogProfile : public RecogProfile {
 public:
  static const wchar_t* const kAttrDetectOrientation;

  PageRecogProfile(const PageRecogProfile& other) = default;
  PageRecogProfile& operator=(const PageRecogProfile& other) = default;

  bool GetDetectOrientation() { return detectOrientation_; }
  void SetDetectOrientation(bool detect) { detectOrientation_ = detect; }

  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  // A new recognizer holding one reference for the caller.
  virtual PageRecognizer* CreateRecognizer() = 0;
  virtual void PrepareForRecognizeOutProc(PageRecognizerCallback* callback);
  virtual void EncodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position);
  virtual void DecodeDataForRecognizeOutProc(ByteBuffer& buffer, unsigned int& position);

 protected:
  PageRecogProfile() = default;

 private:
  bool detectOrientation_ = false;
};

class TARN_EXPORT ZoneRecogProfile : public RecogProfile {
 public:
  ZoneRecogProfile(const ZoneRecogProfile& other) = default;
  ZoneRecogProfile& operator=(const ZoneRecogProfile& other) = default;

  XmlNode* SaveToXmlNode(bool flag) override;
  bool LoadFromXmlNode(XmlNode* node, bool flag) override;
  // A new recognizer holding one reference for the caller.
  virtual ZoneRecognizer* CreateRecognizer() = 0;

 protected:
  ZoneRecogProfile() = default;
};

}  // namespace Tarn
