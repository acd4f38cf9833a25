// The host's side of the project model: creation and ownership of classes,
// locator definitions and region lists, the class tree lookups, the
// sub-field list of a locator, load warnings and the exception texts.
#include <cmath>
#include <new>
#include <set>

#include "internal/ReleaseBody.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassMapIterator.h"
#include "tarn/ClassNode.h"
#include "tarn/ClsSettings.h"
#include "tarn/ExtractionMethod.h"
#include "tarn/LoadWarning.h"
#include "tarn/LocatorDef.h"
#include "tarn/LocatorRegions.h"
#include "tarn/ProjectExceptions.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocTextLine.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"

namespace Tarn {

// ClsProjectSettings ----------------------------------------------------

void ClsProjectSettings::Reset() {
  // The layout, content, overall and parent thresholds go back to the same pair of default
  // constants.
  minLayoutConfidence_ = kDefaultMinConfidence;
  minLayoutDistance_ = kDefaultMinDistance;
  minContentConfidence_ = kDefaultMinConfidence;
  minContentDistance_ = kDefaultMinDistance;
  minConfidence_ = kDefaultMinConfidence;
  minDistance_ = kDefaultMinDistance;
  minParentConfidence_ = kDefaultMinConfidence;
  minParentDistance_ = kDefaultMinDistance;
  resultCombination_ = RC_LayoutOnly;
  layoutClsType_ = LCT_None;
  contentClsType_ = CCT_None;
  defaultClassId_ = 0;
  useHierarchicalRules_ = false;
  useProjectClassifier_ = false;
  allowMultipleResults_ = false;
  useAutomaticXDocClassification_ = false;
  autoRotation_ = false;
}

// ClassNode -------------------------------------------------------------

ClassNode::ClassNode(uint32_t classId, const std::wstring& name, Project* project)
    : classId_(classId), name_(name), project_(project), owner_(true) {}

// Subclasses are reference counted and give up one reference here, while locators are deleted
// outright, so a pointer from GetLocator must not be used after its owning node is gone. A node
// with owner_ false frees neither.
ClassNode::~ClassNode() {
  if (!owner_) return;
  for (auto& entry : subClasses_) entry.second->Release();
  for (LocatorDef* locator : locators_) delete locator;
}

// The caller receives the node with a reference already taken. Handing the node to AddChild or
// Project::SetRootClass passes that reference on.
ClassNode* ClassNode::Create(uint32_t classId, const std::wstring& name, Project* project) {
  ClassNode* node = new (std::nothrow) ClassNode(classId, name, project);
  if (node == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  node->AddRefCount();
  return node;
}

// Both checks run before anything changes, so after an exception the caller still owns the child.
// A null child fails the cast and is reported as not being a class. On success the caller's
// reference moves into the map without a further AddRefCount, matching the single Release in the
// destructor.
void ClassNode::AddChild(Node* child) {
  ClassNode* subClass = dynamic_cast<ClassNode*>(child);
  if (subClass == nullptr) throw ClassNodeException(kErrorNotAClass);
  if (subClasses_.count(subClass->GetName()) != 0) {
    throw ClassNodeException(kErrorDuplicateName, subClass->GetName());
  }
  // The key is the name at this moment; the map does not follow a later change of the class's
  // name.
  subClasses_[subClass->GetName()] = subClass;
  subClass->SetParentClass(this);
  // Reaches the child's whole subtree, so a branch built before it was attached gets the right
  // project too.
  subClass->SetProject(project_);
}

Iterator* ClassNode::CreateIterator() { return ClassMapIterator::Create(subClasses_); }

unsigned int ClassNode::OnReclassify(const std::wstring /*className*/) { return classId_; }

void ClassNode::OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) {}
void ClassNode::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// The node takes ownership and stamps its own class id on the locator. Names are not compared
// here, so with two locators of one name GetLocator finds the one added first.
void ClassNode::AddLocator(LocatorDef* locator) {
  if (locator == nullptr) return;
  locator->SetClassId(classId_);
  locators_.push_back(locator);
}

LocatorDef* ClassNode::GetLocator(const std::wstring& name) {
  for (LocatorDef* locator : locators_) {
    if (locator->GetName() == name) return locator;
  }
  return nullptr;
}

LocatorDef* ClassNode::GetLocatorByIndex(unsigned int index) {
  return index < locators_.size() ? locators_[index] : nullptr;
}

bool ClassNode::LocatorExists(const std::wstring& name) { return GetLocator(name) != nullptr; }

// Checks the node itself, then each branch to its full depth in the map's order, and stops at the
// first match. Null means that the id is nowhere in this subtree.
ClassNode* ClassNode::FindClassById(uint32_t classId) {
  if (classId_ == classId) return this;
  for (auto& entry : subClasses_) {
    if (ClassNode* found = entry.second->FindClassById(classId)) return found;
  }
  return nullptr;
}

void ClassNode::SetProject(Project* project) {
  project_ = project;
  for (auto& entry : subClasses_) entry.second->SetProject(project);
}

// LocatorDef -------------------------------------------------------------

LocatorDef::LocatorDef(const std::wstring& name)
    : name_(name), displayName_(name), locatorRegions_(new LocatorRegions()), owner_(true) {}

// Unlike ClassNode, a locator has no reference count: the caller owns it until AddLocator hands it
// to a class, which deletes it.
LocatorDef* LocatorDef::Create(const std::wstring& name) {
  LocatorDef* locator = new (std::nothrow) LocatorDef(name);
  if (locator == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return locator;
}

// A shallow copy: the method and the region list are the same objects the source points to.
// Setting owner_ to false keeps the copy's destructor from freeing them a second time, so the copy
// must not use them after the owner has gone.
LocatorDef::LocatorDef(const LocatorDef& other)
    : XmlSaxCallback(other),
      name_(other.name_),
      displayName_(other.displayName_),
      sourceLocator_(other.sourceLocator_),
      subFieldNames_(other.subFieldNames_),
      index_(other.index_),
      locatorMethod_(other.locatorMethod_),
      locatorRegions_(other.locatorRegions_),
      derived_(other.derived_),
      fireScriptEvent_(other.fireScriptEvent_),
      classId_(other.classId_),
      stateLogging_(other.stateLogging_),
      fieldType_(other.fieldType_),
      methodName_(other.methodName_),
      storedDefinition_(other.storedDefinition_),
      owner_(false) {}

LocatorDef& LocatorDef::operator=(const LocatorDef& other) {
  // Without this test, assigning a locator to itself would turn owner_ false and its destructor
  // would no longer free the method and the regions.
  if (this == &other) return *this;
  name_ = other.name_;
  displayName_ = other.displayName_;
  sourceLocator_ = other.sourceLocator_;
  subFieldNames_ = other.subFieldNames_;
  index_ = other.index_;
  locatorMethod_ = other.locatorMethod_;
  locatorRegions_ = other.locatorRegions_;
  derived_ = other.derived_;
  fireScriptEvent_ = other.fireScriptEvent_;
  classId_ = other.classId_;
  stateLogging_ = other.stateLogging_;
  fieldType_ = other.fieldType_;
  methodName_ = other.methodName_;
  storedDefinition_ = other.storedDefinition_;
  owner_ = false;
  return *this;
}

LocatorDef::~LocatorDef() {
  if (!owner_) return;
  // The method may be shared and just loses one reference, whereas the region list is deleted
  // directly.
  if (locatorMethod_ != nullptr) locatorMethod_->Release();
  delete locatorRegions_;
}

void LocatorDef::OnStartElement(XmlSaxParser*, const unsigned char*, const unsigned char**) {}
void LocatorDef::OnEndElement(XmlSaxParser*, const unsigned char*) {}

// Growing adds empty names, which ValidateSubFields reports until they are filled in; shrinking
// drops names from the end.
void LocatorDef::SetSubFieldCount(unsigned int count) { subFieldNames_.resize(count); }

void LocatorDef::SetSubFieldName(unsigned int index, const std::wstring& name) {
  // Valid indexes run from 0 to size minus 1: with three sub-fields, index 3 throws and carries
  // both 3 and the size 3. The list does not grow on demand, so SetSubFieldCount must come first.
  if (index >= subFieldNames_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(subFieldNames_.size()));
  }
  subFieldNames_[index] = name;
}

std::wstring LocatorDef::GetSubFieldName(unsigned int index) {
  if (index >= subFieldNames_.size()) {
    throw OutOfBoundsException(ErrorId::kIndexOutOfBounds, static_cast<int32_t>(index),
                               static_cast<int32_t>(subFieldNames_.size()));
  }
  return subFieldNames_[index];
}

void LocatorDef::ClearSubFields() { subFieldNames_.clear(); }

bool LocatorDef::SubFieldExists(const std::wstring& name) {
  for (const std::wstring& subField : subFieldNames_) {
    if (subField == name) return true;
  }
  return false;
}

// Stops at the first problem and describes it by zero-based position; on success the message is
// left untouched. For the names Date, Sum, Date the third entry fails, and the text says that
// sub-field 2 repeats the name Date. The comparison is exact, so Date and date count as different.
bool LocatorDef::ValidateSubFields(std::wstring& message) {
  std::set<std::wstring> seen;
  for (size_t i = 0; i < subFieldNames_.size(); ++i) {
    const std::wstring& name = subFieldNames_[i];
    if (name.empty()) {
      message = L"Sub-field " + std::to_wstring(i) + L" of locator " + name_ + L" has no name.";
      return false;
    }
    // The second member of insert's result is false when the set already held the name.
    if (!seen.insert(name).second) {
      message = L"Sub-field " + std::to_wstring(i) + L" of locator " + name_ + L" repeats the name " +
                name + L".";
      return false;
    }
  }
  return true;
}

void LocatorDef::SetLocatorMethod(ExtractionMethod* method, const std::wstring& factoryName) {
  // The new reference is taken before the old one is dropped; if both are the same object, the
  // reverse order could destroy it in between. Null is accepted and leaves the locator without a
  // method.
  if (method != nullptr) method->AddRefCount();
  if (locatorMethod_ != nullptr && owner_) locatorMethod_->Release();
  locatorMethod_ = method;
  methodName_ = factoryName;
}

// Regions ----------------------------------------------------------------

LocatorRegion::~LocatorRegion() = default;

// Makes a deep copy, so each list can delete its own regions. Null entries stay null, which keeps
// the positions equal.
LocatorRegions::LocatorRegions(const LocatorRegions& other)
    : background_(other.background_), activePages_(other.activePages_) {
  // With the room reserved up front, push_back has no need to allocate, so a region just created
  // cannot be lost to a failing push_back.
  regions_.reserve(other.regions_.size());
  try {
    for (const LocatorRegion* region : other.regions_) {
      regions_.push_back(region == nullptr ? nullptr : new LocatorRegion(*region));
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the regions copied so
    // far have to be freed here.
    for (LocatorRegion* region : regions_) delete region;
    throw;
  }
}

LocatorRegions& LocatorRegions::operator=(const LocatorRegions& other) {
  if (this == &other) return *this;
  // Copying comes before any change to this list, so if it throws, the old regions and settings
  // remain intact.
  LocatorRegions copy(other);  // deletes the regions this list held
  background_ = copy.background_;
  activePages_ = copy.activePages_;
  regions_.swap(copy.regions_);
  return *this;
}

LocatorRegions::~LocatorRegions() {
  for (LocatorRegion* region : regions_) delete region;
}

void LocatorRegions::MarkPages(CDocument* document) {
  if (document == nullptr) return;
  const int32_t count = static_cast<int32_t>(document->GetPageCount());
  for (int32_t i = 0; i < count; ++i) {
    CDocPage* page = document->GetPage(i);
    if (page == nullptr) continue;
    // Bit 0 alone carries the selection and the rest of the tag is kept: a tag of 6 becomes 7 on a
    // selected page, and 7 becomes 6 on another.
    page->SetLongTag(Selects(activePages_, i) ? (page->GetLongTag() | 1) : (page->GetLongTag() & ~1));
  }
}

void LocatorRegions::MarkPages(XDocument* document) {
  if (document == nullptr || document->GetRepresentationCount() == 0) return;
  const unsigned int count = document->GetPageCount();
  for (unsigned int i = 0; i < count; ++i) {
    // Here the tag is overwritten as a whole with 1 or 0, so other bits do not survive as they do
    // for a CDocument.
    document->GetPage(i)->SetLongTag(Selects(activePages_, static_cast<int32_t>(i)) ? 1 : 0);
  }
}

namespace {
constexpr double kMillimetresPerInch = 25.4;

// Millimetres go through inches: 10 mm at 300 dpi is 10 / 25.4 * 300 = 118.1, so 118 pixels. A
// value in another unit is taken as pixels already and just rounded, whatever the resolution.
int32_t ToPixels(double value, int32_t units, int32_t dpi) {
  if (units != LocatorRegions::kUnitsMillimetres) return static_cast<int32_t>(std::lround(value));
  return static_cast<int32_t>(std::lround(value / kMillimetresPerInch * dpi));
}
}  // namespace

bool LocatorRegions::Covers(XDocPage* page, int32_t pageIndex, int32_t x, int32_t y) {
  // An empty list places no limit on the page. That differs from a list whose regions all belong
  // to other pages, which covers nothing here and ends in false.
  if (regions_.empty()) return true;
  for (LocatorRegion* region : regions_) {
    if (!Selects(region->GetPages(), pageIndex)) continue;
    const int32_t units = region->GetUnits();
    // Horizontal values use the X resolution and vertical ones the Y resolution, since the two may
    // differ on one page.
    const int32_t left = ToPixels(region->GetLeft(), units, page->GetXResolution());
    const int32_t top = ToPixels(region->GetTop(), units, page->GetYResolution());
    const int32_t width = ToPixels(region->GetWidth(), units, page->GetXResolution());
    const int32_t height = ToPixels(region->GetHeight(), units, page->GetYResolution());
    // The right and bottom edges are excluded: a region with left 100 and width 50 covers x from
    // 100 to 149. Regions that touch therefore do not both claim the same point.
    if (x >= left && x < left + width && y >= top && y < top + height) return true;
  }
  return false;
}

void LocatorRegions::MarkLinesAndWords(XDocument* document) {
  if (document == nullptr || document->GetRepresentationCount() == 0) return;
  const unsigned int count = document->GetPageCount();
  for (unsigned int i = 0; i < count; ++i) {
    XDocPage* page = document->GetPage(i);
    const int32_t index = static_cast<int32_t>(i);
    // On a page that is not active, each word gets 0 without its position being tested.
    const bool active = Selects(activePages_, index);
    for (unsigned int w = 0; w < page->GetWordCount(); ++w) {
      XDocWord* word = page->GetWord(w);
      // The centre of the word decides, not its whole box: left 100 and width 41 give x = 120. A
      // word that straddles a region's edge is therefore either in or out.
      const int32_t x = word->GetLeft() + word->GetWidth() / 2;
      const int32_t y = word->GetTop() + word->GetHeight() / 2;
      word->SetLongTag(active && Covers(page, index, x, y) ? 1 : 0);
    }
    // Lines come after the words because their tags are worked out from the word tags just set.
    // This relies on a line handing out the same word objects as the page.
    for (unsigned int l = 0; l < page->GetTextLineCount(); ++l) {
      XDocTextLine* line = page->GetTextLine(l);
      unsigned int inside = 0;
      for (unsigned int w = 0; w < line->GetWordCount(); ++w) inside += line->GetWord(w)->GetLongTag() != 0;
      // The test for inside > 0 matters for a line without words, where 0 == 0 would otherwise
      // mark it as wholly inside.
      const bool whole = inside > 0 && inside == line->GetWordCount();
      // For a line of five words, five inside give 2, three give 1 and none gives 0.
      line->SetLongTag(whole ? 2 : (inside > 0 ? 1 : 0));
    }
  }
}

// Warnings and exceptions --------------------------------------------------

LoadWarning* LoadWarning::Create() { TARN_CREATE_BODY(LoadWarning); }

LoadWarning::~LoadWarning() = default;
int32_t LoadWarning::AddRefCount() { return detail::AddRef(refCount_); }
int32_t LoadWarning::Release() { TARN_RELEASE_BODY(); }

ClassNodeException::~ClassNodeException() = default;

// Adds the two details to the base text and skips empty ones, so no stray separator appears. With
// Invoice as the first and nothing as the second, the base text is followed by "; Invoice".
std::wstring ClassNodeException::GetErrorDescription() const {
  std::wstring text = BaseException::GetErrorDescription();
  if (!first_.empty()) text += L"; " + first_;
  if (!second_.empty()) text += L"; " + second_;
  return text;
}

LocatorException::~LocatorException() = default;

std::wstring LocatorException::GetErrorDescription() const { return BaseException::GetErrorDescription(); }

}  // namespace Tarn
