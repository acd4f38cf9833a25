// The host's side of the recognition framework: reference counting of
// recognizers, profiles and factories, the base profiles' XML, the
// process-wide profile registries, the page selection of a recognition run
// and the open project's path.
#include "internal/FactoryList.h"
#include "internal/ReleaseBody.h"
#include "internal/XmlText.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileFactory.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogTools.h"
#include "tarn/Recognizer.h"
#include "tarn/XmlNode.h"

#include <mutex>

namespace Tarn {

// Saving and loading share these names, so changing one means that XML written earlier is no
// longer recognised or loses that value on loading.
const wchar_t* const RecogProfile::kElementName = L"RecogProfile";
const wchar_t* const RecogProfile::kAttrClassName = L"ClassName";
const wchar_t* const RecogProfile::kAttrType = L"Type";
const wchar_t* const RecogProfile::kAttrSubtype = L"Subtype";
const wchar_t* const RecogProfile::kAttrId = L"Id";
const wchar_t* const RecogProfile::kAttrName = L"Name";
const wchar_t* const PageRecogProfile::kAttrDetectOrientation = L"DetectOrientation";

// Recognizers ------------------------------------------------------------

Recognizer::Recognizer() = default;
Recognizer::~Recognizer() = default;
int32_t Recognizer::AddRefCount() { return detail::AddRef(refCount_); }
int32_t Recognizer::Release() { TARN_RELEASE_BODY(); }

// executeOCR outranks suppressOCR. False comes back in a single case: suppressOCR is set,
// executeOCR is not, and the page is negative.
bool PageRecognizer::IsOCRNeeded(bool suppressOCR, bool executeOCR, int32_t page) {
  if (executeOCR) return true;
  if (suppressOCR) return page >= 0;
  return true;
}

// Profiles ---------------------------------------------------------------

RecogProfile::RecogProfile() = default;
RecogProfile::~RecogProfile() = default;
int32_t RecogProfile::AddRefCount() { return detail::AddRef(refCount_); }
int32_t RecogProfile::Release() { TARN_RELEASE_BODY(); }

// The caller owns the returned node and has to release it, as SaveXML does. Class name, type and
// subtype are written for whoever reads the XML; LoadFromXmlNode takes back just the id and the
// name.
XmlNode* RecogProfile::SaveToXmlNode(bool /*flag*/) {
  XmlNode* node = XmlNode::Create(kElementName);
  node->AddProperty(kAttrClassName, GetClassname());
  node->AddPropertyLong(kAttrType, GetType());
  node->AddPropertyLong(kAttrSubtype, GetSubtype());
  node->AddPropertyLong(kAttrId, GetId());
  node->AddProperty(kAttrName, GetName());
  return node;
}

bool RecogProfile::LoadFromXmlNode(XmlNode* node, bool /*flag*/) {
  // A null node or one with another element name is refused before the profile is changed.
  if (node == nullptr || node->GetName() != kElementName) return false;
  // The present id is handed over as the fallback value, while the name below is read without one.
  SetId(node->GetPropertyLong(kAttrId, GetId()));
  SetName(node->GetPropertyText(kAttrName));
  return true;
}

bool RecogProfile::SaveXML(std::wstring& xml) {
  XmlNode* node = SaveToXmlNode(false);
  // The caller's string is not touched when there is no node to write.
  if (node == nullptr) return false;
  xml = detail::NodeToText(node);
  node->Release();
  return true;
}

// False can mean that the text gave no node or that LoadFromXmlNode refused the one it gave. The
// node belongs to this method, which releases it on both the normal and the throwing path.
bool RecogProfile::LoadXML(std::wstring& xml) {
  XmlNode* node = detail::TextToNode(xml);
  if (node == nullptr) return false;
  bool loaded = false;
  try {
    loaded = LoadFromXmlNode(node, false);
  } catch (...) {
    // A profile may refuse what it reads by throwing; the parsed tree is
    // still ours to give back.
    node->Release();
    throw;
  }
  node->Release();
  return loaded;
}

// Extends the base class's node instead of creating its own, so the common attributes come first
// and ownership passes straight on to the caller.
XmlNode* PageRecogProfile::SaveToXmlNode(bool flag) {
  XmlNode* node = RecogProfile::SaveToXmlNode(flag);
  node->AddPropertyBool(kAttrDetectOrientation, detectOrientation_);
  return node;
}

bool PageRecogProfile::LoadFromXmlNode(XmlNode* node, bool flag) {
  // The base class checks the node first; if it refuses, detectOrientation_ keeps its value and
  // the node, which may be null, is not read here.
  if (!RecogProfile::LoadFromXmlNode(node, flag)) return false;
  detectOrientation_ = node->GetPropertyBool(kAttrDetectOrientation, detectOrientation_);
  return true;
}

// Zone profiles add no attributes of their own, so both directions go straight to the base class.
XmlNode* ZoneRecogProfile::SaveToXmlNode(bool flag) { return RecogProfile::SaveToXmlNode(flag); }

bool ZoneRecogProfile::LoadFromXmlNode(XmlNode* node, bool flag) {
  return RecogProfile::LoadFromXmlNode(node, flag);
}

// Factories and registries -------------------------------------------------

int32_t PageRecogProfileFactory::AddRefCount() { return detail::AddRef(refCount_); }
int32_t PageRecogProfileFactory::Release() { TARN_RELEASE_BODY(); }
int32_t ZoneRecogProfileFactory::AddRefCount() { return detail::AddRef(refCount_); }
int32_t ZoneRecogProfileFactory::Release() { TARN_RELEASE_BODY(); }

namespace {

// A profile of the class's defaults: the index that names no predefined
// profile.
constexpr int kBlankProfileIndex = -1;

// Tells the shared list functions in detail how to get a factory's key. The explicit return type
// matters: without it the lambda would return the name by value, making a copy on each call.
auto PageClassname = [](const PageRecogProfileFactory* f) -> const std::wstring& {
  return f->GetClassname();
};
auto ZoneClassname = [](const ZoneRecogProfileFactory* f) -> const std::wstring& {
  return f->GetClassname();
};

}  // namespace

PageRecogProfileRegistry& PageRecogProfileRegistry::GetInstance() {
  // Never destroyed, so that components unloading at exit still find it.
  static PageRecogProfileRegistry* const registry = new PageRecogProfileRegistry();
  return *registry;
}

unsigned int PageRecogProfileRegistry::AddFactory(PageRecogProfileFactory* factory) {
  return detail::AddFactory(factories_, factory, PageClassname);
}

void PageRecogProfileRegistry::RemoveFactory(const std::wstring& classname) {
  detail::RemoveFactory(factories_, classname, PageClassname);
}

PageRecogProfileFactory* PageRecogProfileRegistry::GetFactoryByClassname(
    const std::wstring& classname) const {
  return detail::FactoryByKey(factories_, classname, PageClassname);
}

// Null means that no factory is registered under this name. Otherwise the factory is asked for a
// blank profile, not one of its predefined ones.
PageRecogProfile* PageRecogProfileRegistry::CreateProfileByClassname(const std::wstring& classname) const {
  PageRecogProfileFactory* factory = GetFactoryByClassname(classname);
  return factory == nullptr ? nullptr : factory->CreatePageRecogProfile(kBlankProfileIndex);
}

ZoneRecogProfileRegistry& ZoneRecogProfileRegistry::GetInstance() {
  // Held through a pointer, like the page registry, so no destructor runs at exit. The
  // initialisation of a local static happens once even if several threads arrive together.
  static ZoneRecogProfileRegistry* const registry = new ZoneRecogProfileRegistry();
  return *registry;
}

unsigned int ZoneRecogProfileRegistry::AddFactory(ZoneRecogProfileFactory* factory) {
  return detail::AddFactory(factories_, factory, ZoneClassname);
}

void ZoneRecogProfileRegistry::RemoveFactory(const std::wstring& classname) {
  detail::RemoveFactory(factories_, classname, ZoneClassname);
}

ZoneRecogProfileFactory* ZoneRecogProfileRegistry::GetFactoryByClassname(
    const std::wstring& classname) const {
  return detail::FactoryByKey(factories_, classname, ZoneClassname);
}

// Searches the zone factories alone, so a class name registered for pages does not match here, and
// the same name can be used in both registries.
ZoneRecogProfile* ZoneRecogProfileRegistry::CreateProfileByClassname(const std::wstring& classname) const {
  ZoneRecogProfileFactory* factory = GetFactoryByClassname(classname);
  return factory == nullptr ? nullptr : factory->CreateZoneRecogProfile(kBlankProfileIndex);
}

// The open project ---------------------------------------------------------

namespace {
// As local statics, the mutex and the path are created on first use, so code running during static
// initialisation can already call the accessors below.
std::mutex& ProjectPathMutex() {
  static std::mutex mutex;
  return mutex;
}
std::wstring& ProjectPath() {
  // The string is allocated and not destroyed, so the path can still be read while other statics
  // are being torn down.
  static std::wstring* const path = new std::wstring();
  return *path;
}
}  // namespace

// Returns a copy, made while the lock is still held. A reference would let the caller read the
// string while SetProjectFilePath is changing it.
std::wstring RecogCache::GetProjectFilePath() {
  std::lock_guard<std::mutex> lock(ProjectPathMutex());
  return ProjectPath();
}

void RecogCache::SetProjectFilePath(const std::wstring& path) {
  // Must be the same mutex as in the getter, so that a reader sees either the old path or the new
  // one and not a half-written string.
  std::lock_guard<std::mutex> lock(ProjectPathMutex());
  ProjectPath() = path;
}

}  // namespace Tarn
