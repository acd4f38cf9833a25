// The host's side of the forms model: the document-side records (images,
// zones and anchor zones of a document), form definition files with their
// registration and preprocessing, and the registration profile.
#include <list>
#include <new>

#include "internal/ReleaseBody.h"
#include "internal/XmlText.h"
#include "tarn/Exceptions.h"
#include "tarn/FormDef.h"
#include "tarn/FormZone.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/PreprocessingMethod.h"
#include "tarn/RegistrationProfile.h"
#include "tarn/XDocAnchorZone.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocZone.h"
#include "tarn/XmlNode.h"
#include "tarn/platform/Files.h"

namespace Tarn {

// Document records -----------------------------------------------------------

XDocImage* XDocImage::Create() { TARN_CREATE_BODY(XDocImage); }
int32_t XDocImage::AddRefCount() { return detail::AddRef(refCount_); }
int32_t XDocImage::Release() { TARN_RELEASE_BODY(); }

// The copy borrows the image: it takes no reference and clears ownsImage_, so its destructor does
// not release it. Another holder must keep the image alive for as long as the copy uses it.
XDocImage::XDocImage(const XDocImage& other)
    : refCount_(other.refCount_),
      image_(other.image_),
      name_(other.name_),
      pageNr_(other.pageNr_),
      oLeft_(other.oLeft_), oTop_(other.oTop_), oWidth_(other.oWidth_), oHeight_(other.oHeight_),
      rLeft_(other.rLeft_), rTop_(other.rTop_), rWidth_(other.rWidth_), rHeight_(other.rHeight_),
      p1x_(other.p1x_), p1y_(other.p1y_), p2x_(other.p2x_), p2y_(other.p2y_),
      p3x_(other.p3x_), p3y_(other.p3y_), p4x_(other.p4x_), p4y_(other.p4y_),
      ownsImage_(false) {}

XDocImage& XDocImage::operator=(const XDocImage& other) {
  if (this == &other) return *this;
  if (ownsImage_ && image_ != nullptr) image_->Release();
  XDocImage copy(other);
  refCount_ = copy.refCount_;
  image_ = copy.image_;
  name_ = copy.name_;
  pageNr_ = copy.pageNr_;
  oLeft_ = copy.oLeft_, oTop_ = copy.oTop_, oWidth_ = copy.oWidth_, oHeight_ = copy.oHeight_;
  rLeft_ = copy.rLeft_, rTop_ = copy.rTop_, rWidth_ = copy.rWidth_, rHeight_ = copy.rHeight_;
  p1x_ = copy.p1x_, p1y_ = copy.p1y_, p2x_ = copy.p2x_, p2y_ = copy.p2y_;
  p3x_ = copy.p3x_, p3y_ = copy.p3y_, p4x_ = copy.p4x_, p4y_ = copy.p4y_;
  // After assignment this record is a borrower as well; the reference it owned before was given
  // back above.
  ownsImage_ = false;
  return *this;
}

XDocImage::~XDocImage() {
  if (ownsImage_ && image_ != nullptr) image_->Release();
}

// Unlike a copy, this takes a reference of its own. It is added before the old one is released,
// because setting the same image again could otherwise drop its count to zero and destroy it.
void XDocImage::SetImage(Image* image) {
  if (image != nullptr) image->AddRefCount();
  // A borrowed image is not released, since this record never counted it.
  if (ownsImage_ && image_ != nullptr) image_->Release();
  image_ = image;
  ownsImage_ = image != nullptr;
}

XDocZone* XDocZone::Create() { TARN_CREATE_BODY(XDocZone); }
int32_t XDocZone::AddRefCount() { return detail::AddRef(refCount_); }
int32_t XDocZone::Release() { TARN_RELEASE_BODY(); }

XDocAnchorZone* XDocAnchorZone::Create() { TARN_CREATE_BODY(XDocAnchorZone); }
int32_t XDocAnchorZone::AddRefCount() { return detail::AddRef(refCount_); }
int32_t XDocAnchorZone::Release() { TARN_RELEASE_BODY(); }

// Registration -----------------------------------------------------------------

RegistrationProfile* RegistrationProfile::Create() { TARN_CREATE_BODY(RegistrationProfile); }
RegistrationProfile::~RegistrationProfile() = default;
int32_t RegistrationProfile::AddRefCount() { return detail::AddRef(refCount_); }
int32_t RegistrationProfile::Release() { TARN_RELEASE_BODY(); }

// Each copy holds its own reference to the shared profile, which its destructor gives back through
// Clear.
FormRegistration::FormRegistration(const FormRegistration& other)
    : templateFileName_(other.templateFileName_), value_(other.value_), profile_(other.profile_) {
  if (profile_ != nullptr) profile_->AddRefCount();
}

FormRegistration& FormRegistration::operator=(const FormRegistration& other) {
  if (this == &other) return *this;
  // Adding before releasing matters when both sides share one profile: releasing first could
  // destroy it.
  if (other.profile_ != nullptr) other.profile_->AddRefCount();
  if (profile_ != nullptr) profile_->Release();
  templateFileName_ = other.templateFileName_;
  value_ = other.value_;
  profile_ = other.profile_;
  return *this;
}

FormRegistration::~FormRegistration() { Clear(); }

// Takes over the caller's reference and adds none, so a profile fresh from Create is passed in and
// not released afterwards. Passing the profile already held changes nothing.
void FormRegistration::SetRegistrationProfile(RegistrationProfile* profile) {
  if (profile_ != nullptr && profile_ != profile) profile_->Release();
  profile_ = profile;
}

void FormRegistration::Clear() {
  templateFileName_.clear();
  if (profile_ != nullptr) profile_->Release();
  // Null makes a second Clear harmless, as when the destructor runs after an explicit call.
  profile_ = nullptr;
}

// Preprocessing ------------------------------------------------------------------

Image* FormPreprocessing::Preprocess(Image* image, MatchResult* match, int32_t definedLeft,
                                     int32_t definedTop, int32_t definedWidth, int32_t definedHeight,
                                     int32_t placedLeft, int32_t placedTop, int32_t placedWidth,
                                     int32_t placedHeight) {
  // The lambda binds the match and both rectangles, so RunMethods supplies only the method and the
  // image. Each method works on the image handed to it as current, not on the one this function
  // received.
  return methods_.RunMethods(image, [&](PreprocessingMethod* method, Image* current) {
    return method->Preprocess(current, match, definedLeft, definedTop, definedWidth, definedHeight,
                              placedLeft, placedTop, placedWidth, placedHeight);
  });
}

// FormDef -----------------------------------------------------------------------------

namespace {

const wchar_t* const kFormRoot = L"FormDef";
const wchar_t* const kFormRegistration = L"Registration";
const wchar_t* const kFormZone = L"Zone";
const wchar_t* const kFormPreprocessing = L"Preprocessing";

// A number attribute: absent gives the fallback, present must parse whole.
bool Number(XmlNode* node, const wchar_t* name, int32_t fallback, int32_t& value) {
  value = fallback;
  if (node->GetProperty(name) == nullptr) return true;
  // The number is read twice with different fallbacks. A readable "12" gives 12 both times, while
  // an unreadable text gives 0 and then 1, and the difference exposes it.
  const int32_t a = node->GetPropertyLong(name, 0);
  if (a != node->GetPropertyLong(name, 1)) return false;
  value = a;
  return true;
}

std::list<XmlNode*> Children(XmlNode* node, const wchar_t* name) {
  std::list<XmlNode*> found;
  node->FilterChildren(found, name);
  return found;
}

}  // namespace

FormDef* FormDef::Create() { TARN_CREATE_BODY(FormDef); }
int32_t FormDef::AddRefCount() { return detail::AddRef(refCount_); }
int32_t FormDef::Release() { TARN_RELEASE_BODY(); }

FormDef::~FormDef() { ClearZones(); }

// The definition owns its zones as plain pointers, so pointers obtained from GetZone are dead
// after this.
void FormDef::ClearZones() {
  for (FormZone* zone : zones_) delete zone;
  zones_.clear();
}

// An index past the end gives null. The zone remains the definition's property.
FormZone* FormDef::GetZone(unsigned int index) { return index < zones_.size() ? zones_[index] : nullptr; }

// Takes ownership of the zone; null is ignored. The index is taken before the push, so it equals
// the zone's position: the first zone gets 0.
void FormDef::AddZone(FormZone* zone) {
  if (zone == nullptr) return;
  zone->SetIndexInFormDef(static_cast<int32_t>(zones_.size()));
  zones_.push_back(zone);
}

// Parses the whole file into local variables and replaces the content only once everything is
// accepted, so a refused file leaves the definition as it was. Every refusal throws the same
// exception with the path.
void FormDef::Load(const std::wstring& path) {
  std::string bytes;
  if (!tarn::platform::ReadWholeFile(path, bytes)) throw FileIOException(ErrorId::kStreamRead, path);
  XmlNode* root = detail::BytesToNode(bytes);
  // Releases the tree on every way out, including the throws in refuse. The null test is needed
  // because the guard is set up before root is checked.
  struct Guard {
    XmlNode* node;
    ~Guard() {
      if (node != nullptr) node->Release();
    }
  } guard{root};
  const auto refuse = [&path]() { throw FileIOException(ErrorId::kStreamRead, path); };
  if (root == nullptr || root->GetName() != kFormRoot) refuse();

  int32_t version = 0, pageCount = 0;
  // Version is required in effect: when absent it becomes 0, which the lower bound refuses. Files
  // with a version above kFileVersion are refused too.
  if (!Number(root, L"Version", 0, version) || version < 1 || version > kFileVersion) refuse();
  if (!Number(root, L"PageCount", 0, pageCount) || pageCount < 0) refuse();

  std::vector<FormZone*> zones;
  // Deletes the zones parsed so far if a later element is refused.
  struct ZoneGuard {
    std::vector<FormZone*>& zones;
    ~ZoneGuard() {
      for (FormZone* zone : zones) delete zone;
    }
  } zoneGuard{zones};
  for (XmlNode* node : Children(root, kFormZone)) {
    int32_t page = 0, left = 0, top = 0, width = 0, height = 0, longTag = 0, type = 0;
    // Missing numbers take their fallback, and a missing Type means a text zone. Left and Top may
    // be negative, sizes may not, and -1 is the lowest page index accepted.
    if (!Number(node, L"PageIndex", 0, page) || !Number(node, L"Left", 0, left) ||
        !Number(node, L"Top", 0, top) || !Number(node, L"Width", 0, width) ||
        !Number(node, L"Height", 0, height) || !Number(node, L"LongTag", 0, longTag) ||
        !Number(node, L"Type", FZT_Text, type) || width < 0 || height < 0 || page < -1) {
      refuse();
    }
    FormZone* zone = new FormZone();
    // Handed to the guard before the setters run, so an exception in one of them does not leak the
    // zone.
    zones.push_back(zone);
    zone->SetName(node->GetPropertyText(L"Name"));
    zone->SetPageIndex(page);
    zone->SetLeft(left);
    zone->SetTop(top);
    zone->SetWidth(width);
    zone->SetHeight(height);
    zone->SetStringTag(node->GetPropertyText(L"StringTag"));
    zone->SetLongTag(longTag);
    zone->SetFormZoneType(static_cast<FormZoneType>(type));
  }

  std::list<XmlNode*> registrations = Children(root, kFormRegistration);
  std::list<XmlNode*> preprocessings = Children(root, kFormPreprocessing);
  // Both elements may be absent, which leaves no registration modes, an empty template name and -1
  // as owner zone. Two of a kind are refused because only the first would be read.
  if (registrations.size() > 1 || preprocessings.size() > 1) refuse();
  int32_t regModes = 0, ownerZone = -1;
  std::wstring templateName;
  if (!registrations.empty()) {
    if (!Number(registrations.front(), L"RegModes", 0, regModes)) refuse();
    templateName = registrations.front()->GetPropertyText(L"TemplateFileName");
  }
  // A local list, so that methods which fail to load do not disturb those in use.
  ImagePreprocessing methods;
  if (!preprocessings.empty()) {
    if (!Number(preprocessings.front(), L"OwnerZone", -1, ownerZone)) refuse();
    if (!methods.LoadMethods(preprocessings.front())) refuse();
  }

  // Accepted: replace the definition's content.
  ClearZones();
  for (FormZone* zone : zones) AddZone(zone);
  // The zones now belong to the definition. Without this the guard would delete them a second time
  // at the end of the function.
  zones.clear();
  pageCount_ = pageCount;
  refImgPath_ = root->GetPropertyText(L"RefImgPath");
  regRefFilename_ = root->GetPropertyText(L"RegRefFilename");
  filename_ = path;
  // Gives back the old profile before the new one is installed.
  registration_.Clear();
  registration_.SetTemplateFileName(templateName);
  RegistrationProfile* profile = RegistrationProfile::Create();
  profile->SetRegModes(regModes);
  // The reference from Create passes to the registration, so there is no Release here.
  registration_.SetRegistrationProfile(profile);
  preprocessing_.SetIndexOfOwnerZone(ownerZone);
  ImagePreprocessing& target = preprocessing_.GetMethods();
  target.Clear();
  for (unsigned int i = 0; i < methods.GetPrepMethodCount(); ++i) {
    PreprocessingMethod* method = methods.GetPrepMethod(i);
    // The method is still in the local list, so the target needs a reference of its own to keep it
    // beyond this function.
    method->AddRefCount();
    target.AddPrepMethod(method);
  }
}

// Writes the element and property names that Load reads. The version is always the current one, so
// a definition loaded from an older file is stored in the current version.
void FormDef::Save(const std::wstring& path) {
  XmlNode* root = XmlNode::Create(kFormRoot);
  root->AddPropertyLong(L"Version", kFileVersion);
  root->AddPropertyLong(L"PageCount", pageCount_);
  root->AddProperty(L"RefImgPath", refImgPath_);
  root->AddProperty(L"RegRefFilename", regRefFilename_);
  // AddChild returns the child it was given, which the tree then holds; releasing root at the end
  // is enough.
  XmlNode* registration = root->AddChild(XmlNode::Create(kFormRegistration));
  registration->AddProperty(L"TemplateFileName", registration_.GetTemplateFileName());
  RegistrationProfile* profile = registration_.GetRegistrationProfile();
  // A registration without a profile is stored as 0, the value Load also assumes when the number
  // is missing.
  registration->AddPropertyLong(L"RegModes", profile == nullptr ? 0 : profile->GetRegModes());
  for (FormZone* zone : zones_) {
    XmlNode* node = root->AddChild(XmlNode::Create(kFormZone));
    node->AddProperty(L"Name", zone->GetName());
    node->AddPropertyLong(L"PageIndex", zone->GetPageIndex());
    node->AddPropertyLong(L"Left", zone->GetLeft());
    node->AddPropertyLong(L"Top", zone->GetTop());
    node->AddPropertyLong(L"Width", zone->GetWidth());
    node->AddPropertyLong(L"Height", zone->GetHeight());
    node->AddProperty(L"StringTag", zone->GetStringTag());
    node->AddPropertyLong(L"LongTag", zone->GetLongTag());
    node->AddPropertyLong(L"Type", zone->GetFormZoneType());
  }
  XmlNode* preprocessing = root->AddChild(XmlNode::Create(kFormPreprocessing));
  preprocessing->AddPropertyLong(L"OwnerZone", preprocessing_.GetIndexOfOwnerZone());
  preprocessing_.GetMethods().SaveMethods(preprocessing);
  const std::string bytes = detail::NodeToBytes(root);
  // Released before the write, so the exception for a failed write cannot leak the tree.
  root->Release();
  if (!tarn::platform::WriteWholeFile(path, bytes)) throw FileIOException(ErrorId::kStreamWrite, path);
  // Reached only after a successful write, so a failed save keeps the earlier file name.
  filename_ = path;
}

}  // namespace Tarn
