// The host's side of the profile lists: creation, the id lookups with the
// project's default profiles, and the import of a profile from its XML text;
// the image cleanup profiles and the preprocessing lists behind them.
#include <new>

#include "internal/ReleaseBody.h"
#include "internal/XmlText.h"
#include "tarn/Image.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfileException.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/PreprocessingMethod.h"
#include "tarn/PreprocessingMethodFactory.h"
#include "tarn/PreprocessingMethodFactoryPlatform.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XmlNode.h"

namespace Tarn {

namespace {
// A new id from the list's counter that no item has yet (items may carry
// ids that were set without drawing from the counter).
template <class List>
int32_t FreeId(List& list) {
  // If the counter gives 7 and then 8 and items already carry both, the next draw, 9, is used.
  int32_t id = list.GetNextId(true);
  while (list.ItemExistsById(id)) id = list.GetNextId(true);
  return id;
}

// Gives an imported profile a new id and a unique name and appends it; the
// list takes over the caller's reference.
template <class List, class Profile>
int32_t AppendImported(List& list, Profile* profile) {
  const int32_t id = FreeId(list);
  profile->SetId(id);
  std::wstring name = profile->GetName();
  // Changes the name in place. This comes before the append, as the profile's own name would
  // otherwise count as taken.
  list.GetUniqueName(name);
  profile->SetName(name);
  list.AppendItem(profile);
  profile->Release();
  return id;
}
}  // namespace

// RecogProfiles ------------------------------------------------------------

RecogProfiles* RecogProfiles::Create() { TARN_CREATE_BODY(RecogProfiles); }

// The defaults are ids of items in this list, so they must not outlast the items.
void RecogProfiles::Clear() {
  CollectionEx<RecogProfile>::Clear();
  defaultPr_ = kNoProfile;
  defaultZrOcr_ = kNoProfile;
  defaultZrOmr_ = kNoProfile;
}

// Two special ids stand for the default zone profiles and are replaced by the ids set for them.
// With defaultZrOcr_ at 12, asking for kDefaultZoneOcrId finds item 12. The exception names the id
// that was asked for, not the replaced one. The pointer is returned without a new reference.
RecogProfile* RecogProfiles::GetItemById(int32_t id) {
  int32_t resolved = id;
  if (id == kDefaultZoneOcrId) resolved = defaultZrOcr_;
  if (id == kDefaultZoneOmrId) resolved = defaultZrOmr_;
  const int32_t index = FindById(resolved);
  if (index < 0) throw CollectionException(ErrorId::kCollectionId, id);
  return m_items[static_cast<size_t>(index)];
}

// Picks the registry by the type attribute and lets it build the class named in the node. Null
// means a wrong element, an unknown type or class, or settings that did not load; otherwise the
// caller owns the profile.
RecogProfile* RecogProfiles::CreateFromXmlNode(XmlNode* node) {
  if (node == nullptr || node->GetName() != RecogProfile::kElementName) return nullptr;
  const std::wstring& classname = node->GetPropertyText(RecogProfile::kAttrClassName);
  const int32_t type = node->GetPropertyLong(RecogProfile::kAttrType, 0);
  RecogProfile* profile = nullptr;
  if (type == RECOG_TYPE_PAGE) {
    profile = PageRecogProfileRegistry::GetInstance().CreateProfileByClassname(classname);
  } else if (type == RECOG_TYPE_ZONE) {
    profile = ZoneRecogProfileRegistry::GetInstance().CreateProfileByClassname(classname);
  }
  if (profile == nullptr) return nullptr;
  bool loaded = false;
  try {
    loaded = profile->LoadFromXmlNode(node, false);
  } catch (const BaseException&) {
    // An exception counts as a failed load, so the half-read profile is released below.
    loaded = false;
  }
  if (!loaded) {
    profile->Release();
    return nullptr;
  }
  return profile;
}

int32_t RecogProfiles::ImportFromXml(std::wstring& xml) {
  XmlNode* node = detail::TextToNode(xml);
  RecogProfile* profile = CreateFromXmlNode(node);
  // Released before the check, so the throw below does not leak the node.
  if (node != nullptr) node->Release();
  if (profile == nullptr) throw RecogProfileException(kErrorImport, L"ImportFromXml");
  return AppendImported(*this, profile);
}

// ImagePreprocessing ---------------------------------------------------------

const wchar_t* const ImagePreprocessing::kMethodElement = L"Method";

namespace {
const wchar_t* const kAttrMethodName = L"Name";
const wchar_t* const kAttrEnabled = L"Enabled";
const wchar_t* const kAttrTag = L"Tag";
const wchar_t* const kMethodSettings = L"Settings";
}  // namespace

// A copy shares the method pointers without taking references, so it depends on the original
// keeping them alive. AddPrepMethod is what turns such a copy into an owner.
ImagePreprocessing::ImagePreprocessing(const ImagePreprocessing& other)
    : value_(other.value_), methods_(other.methods_), owner_(false) {}

ImagePreprocessing& ImagePreprocessing::operator=(const ImagePreprocessing& other) {
  // Without this check Clear would empty the list before it is copied.
  if (this == &other) return *this;
  Clear();
  value_ = other.value_;
  methods_ = other.methods_;
  // Has to follow Clear, which sets owner_ to true.
  owner_ = false;
  return *this;
}

ImagePreprocessing::~ImagePreprocessing() { Clear(); }

PreprocessingMethod* ImagePreprocessing::GetPrepMethod(unsigned int index) {
  return index < methods_.size() ? methods_[index] : nullptr;
}

// Takes over the caller's reference. If a copy borrows two methods and a third is added, the two
// get a reference each and the third none, so Clear can later release all three once.
void ImagePreprocessing::AddPrepMethod(PreprocessingMethod* method) {
  if (method == nullptr) return;
  if (!owner_) {
    // A copy that starts a list of its own: take references on what it shares.
    for (PreprocessingMethod* shared : methods_) shared->AddRefCount();
    owner_ = true;
  }
  methods_.push_back(method);
}

// A borrowing list just forgets its pointers. Afterwards the empty list counts as an owner, ready
// for methods of its own.
void ImagePreprocessing::Clear() {
  if (owner_) {
    for (PreprocessingMethod* method : methods_) method->Release();
  }
  methods_.clear();
  owner_ = true;
}

Image* ImagePreprocessing::Preprocess(Image* image) {
  return RunMethods(image, [](PreprocessingMethod* method, Image* current) { return method->Preprocess(current); });
}

// Feeds the image through the enabled methods in list order, each working on the result of the one
// before. It starts from a clone, so the caller's image stays as it was, and the caller gets an
// image to release even when no method is enabled.
Image* ImagePreprocessing::RunMethods(Image* image, const Step& step) {
  if (image == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
  Image* current = image->Clone(true);
  for (PreprocessingMethod* method : methods_) {
    if (!method->GetEnabled()) continue;
    Image* next = nullptr;
    try {
      next = step(method, current);
    } catch (...) {
      current->Release();
      throw;
    }
    // The input is dropped before the result is looked at, so a step that returns its input must
    // have added a reference to it.
    current->Release();
    if (next == nullptr) throw ImageException(ErrorId::kImageNotProcessable, method->GetName());
    current = next;
  }
  return current;
}

// Writes disabled methods too, in list order, since that order is the processing order.
void ImagePreprocessing::SaveMethods(XmlNode* node) {
  for (PreprocessingMethod* method : methods_) {
    XmlNode* entry = XmlNode::Create(kMethodElement);
    entry->AddProperty(kAttrMethodName, method->GetName());
    entry->AddPropertyBool(kAttrEnabled, method->GetEnabled());
    entry->AddPropertyLong(kAttrTag, method->GetLongTag());
    entry->AddChild(method->Save(kMethodSettings));
    node->AddChild(entry);
  }
}

// All or nothing: the present methods are replaced only after every entry has loaded. A node
// without Method entries loads as an empty list.
bool ImagePreprocessing::LoadMethods(XmlNode* node) {
  std::list<XmlNode*> entries;
  node->FilterChildren(entries, kMethodElement);
  std::vector<PreprocessingMethod*> loaded;
  bool ok = true;
  for (XmlNode* entry : entries) {
    const PreprocessingMethodFactory* factory =
        PreprocessingMethodFactoryPlatform::GetFactoryPlatform().GetFactoryByName(
            entry->GetPropertyText(kAttrMethodName));
    // An unknown method name fails the whole load rather than leaving a gap in the chain.
    PreprocessingMethod* method = factory == nullptr ? nullptr : factory->CreatePreprocessingMethod();
    if (method == nullptr) {
      ok = false;
      break;
    }
    method->SetEnabled(entry->GetPropertyBool(kAttrEnabled, true));
    method->SetLongTag(entry->GetPropertyLong(kAttrTag, 0));
    std::list<XmlNode*> settings;
    entry->FilterChildren(settings, kMethodSettings);
    bool read = false;
    try {
      // An entry without settings is accepted and the method keeps its initial ones; the test also
      // keeps front() from an empty list.
      read = settings.empty() || method->Load(settings.front(), std::wstring(), 1, 0);
    } catch (const BaseException&) {
      read = false;
    }
    // Stored before the result is checked, so the clean-up below releases a method that failed to
    // load as well.
    loaded.push_back(method);
    if (!read) {
      ok = false;
      break;
    }
  }
  if (!ok) {
    for (PreprocessingMethod* method : loaded) method->Release();
    return false;
  }
  // Releases the old methods if they are owned and makes this list the owner of the loaded ones.
  Clear();
  methods_ = loaded;
  return true;
}

// ImageCleanupProfile ------------------------------------------------------

const wchar_t* const ImageCleanupProfile::kElementName = L"ImageCleanupProfile";

namespace {
const wchar_t* const kAttrId = L"Id";
const wchar_t* const kAttrName = L"Name";
}  // namespace

// The profile starts with an empty list it owns. SetImagePreprocessing refuses null, so the other
// methods use the pointer unchecked.
ImageCleanupProfile::ImageCleanupProfile() : preprocessing_(new ImagePreprocessing()) {}

ImageCleanupProfile::ImageCleanupProfile(const ImageCleanupProfile& other)
    : refCount_(other.refCount_),
      id_(other.id_),
      name_(other.name_),
      preprocessing_(other.preprocessing_),
      owner_(false) {}

ImageCleanupProfile& ImageCleanupProfile::operator=(const ImageCleanupProfile& other) {
  // Self-assignment would otherwise delete the very list that is kept.
  if (this == &other) return *this;
  refCount_ = other.refCount_;
  id_ = other.id_;
  name_ = other.name_;
  if (owner_) delete preprocessing_;
  preprocessing_ = other.preprocessing_;
  owner_ = false;
  return *this;
}

ImageCleanupProfile::~ImageCleanupProfile() {
  if (owner_) delete preprocessing_;
}

ImageCleanupProfile* ImageCleanupProfile::Create() { TARN_CREATE_BODY(ImageCleanupProfile); }

int32_t ImageCleanupProfile::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ImageCleanupProfile::Release() { TARN_RELEASE_BODY(); }

XmlNode* ImageCleanupProfile::SaveToXmlNode() {
  XmlNode* node = XmlNode::Create(kElementName);
  node->AddPropertyLong(kAttrId, id_);
  node->AddProperty(kAttrName, name_);
  preprocessing_->SaveMethods(node);
  return node;
}

// The methods come first because they can fail; the id and name then change only on success. A
// node without an Id keeps the present id.
bool ImageCleanupProfile::LoadFromXmlNode(XmlNode* node) {
  if (node == nullptr || node->GetName() != kElementName) return false;
  if (!preprocessing_->LoadMethods(node)) return false;
  id_ = node->GetPropertyLong(kAttrId, id_);
  name_ = node->GetPropertyText(kAttrName);
  return true;
}

bool ImageCleanupProfile::SaveXML(std::wstring& xml) {
  XmlNode* node = SaveToXmlNode();
  xml = detail::NodeToText(node);
  node->Release();
  return true;
}

bool ImageCleanupProfile::LoadXML(std::wstring& xml) {
  XmlNode* node = detail::TextToNode(xml);
  if (node == nullptr) return false;
  const bool loaded = LoadFromXmlNode(node);
  node->Release();
  return loaded;
}

// Joins the display names in list order, disabled methods included, as in "A, B".
std::wstring ImageCleanupProfile::GetDescription() {
  std::wstring text;
  for (unsigned int i = 0; i < preprocessing_->GetPrepMethodCount(); ++i) {
    if (!text.empty()) text += L", ";
    text += preprocessing_->GetPrepMethod(i)->GetDisplayName();
  }
  return text;
}

ImagePreprocessing* ImageCleanupProfile::GetImagePreprocessing() { return preprocessing_; }

// Takes ownership of the new list and deletes the old one if it was owned. Passing the present
// list is ignored, since deleting it would leave the profile with a dangling pointer.
void ImageCleanupProfile::SetImagePreprocessing(ImagePreprocessing* preprocessing) {
  if (preprocessing == nullptr || preprocessing == preprocessing_) return;
  if (owner_) delete preprocessing_;
  preprocessing_ = preprocessing;
  owner_ = true;
}

ImageCleanupProfileException::~ImageCleanupProfileException() = default;

// Appends the detail when there is one, so a failed import ends in "; ImportFromXml".
std::wstring ImageCleanupProfileException::GetErrorDescription() const {
  std::wstring text = BaseException::GetErrorDescription();
  if (!detail_.empty()) text += L"; " + detail_;
  return text;
}

// ImageCleanupProfiles -------------------------------------------------------

ImageCleanupProfiles* ImageCleanupProfiles::Create() { TARN_CREATE_BODY(ImageCleanupProfiles); }

void ImageCleanupProfiles::Clear() { CollectionEx<ImageCleanupProfile>::Clear(); }

// The id read from the XML does not last: AppendImported gives the profile a free one and adjusts
// the name if needed.
int32_t ImageCleanupProfiles::ImportFromXml(std::wstring& xml) {
  ImageCleanupProfile* profile = ImageCleanupProfile::Create();
  if (!profile->LoadXML(xml)) {
    profile->Release();
    throw ImageCleanupProfileException(kErrorImport, L"ImportFromXml");
  }
  return AppendImported(*this, profile);
}

}  // namespace Tarn
