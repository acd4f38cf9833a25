// The "AutoFormsPrep" method: its zones and global infos, how they are
// built from a field detection and a form definition, edited, stored and
// applied to pages.
#include "tarn/AutoFormsPreprocessing.h"

#include <algorithm>
#include <list>
#include <new>

#include "internal/AutoFormsTexts.h"
#include "tarn/BackgroundDeletion.h"
#include "tarn/Exceptions.h"
#include "tarn/FieldDetection.h"
#include "tarn/FormDef.h"
#include "tarn/FormRegistration.h"
#include "tarn/FormZone.h"
#include "tarn/Image.h"
#include "tarn/LinesDetection.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

// A label that covers more of a form zone than this is the zone's own
// caption area rather than a label beside a field: it is not copied in.
constexpr double kLabelZoneShareLimit = 0.7;

// Field kinds of the detector.
constexpr int32_t kFieldCheckBox = 1;
constexpr int32_t kFieldBox = 2;
constexpr int32_t kFieldComb = 3;
constexpr int32_t kFieldUnderline = 5;

// The share of `base` that the info's rectangle covers; 0 when they do not
// overlap.
double OverlapShare(const BDRect& base, const BDRect& info) {
  const int64_t left = std::max<int64_t>(base.left, info.left);
  const int64_t top = std::max<int64_t>(base.top, info.top);
  const int64_t right = std::min<int64_t>(int64_t(base.left) + base.width, int64_t(info.left) + info.width);
  const int64_t bottom = std::min<int64_t>(int64_t(base.top) + base.height, int64_t(info.top) + info.height);
  if (right - 1 < left || bottom - 1 < top) return 0.0;
  const int64_t area = (right - left) * (bottom - top);
  if (area <= 0) return 0.0;
  return double(area) / (double(base.width) * double(base.height));
}

void RequireBitonal(const Image* image) {
  if (image == nullptr || image->GetBitsPerSample() != 1 || image->GetSamplesPerPixel() != 1) {
    throw ImageException(ErrorId::kImageNotProcessable);
  }
}

template <typename T>
void DeleteAll(std::vector<T*>& items) {
  for (T* item : items) delete item;
  items.clear();
}

bool InRange(int32_t index, size_t count) { return index >= 0 && size_t(index) < count; }

void Report(const BDRect& r, int32_t* left, int32_t* top, int32_t* width, int32_t* height) {
  if (left) *left = r.left;
  if (top) *top = r.top;
  if (width) *width = r.width;
  if (height) *height = r.height;
}

}  // namespace

AutoFormsPreprocessing* AutoFormsPreprocessing::Create() {
  AutoFormsPreprocessing* method = new (std::nothrow) AutoFormsPreprocessing();
  if (method == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  method->AddRefCount();
  return method;
}

AutoFormsPreprocessing::AutoFormsPreprocessing() { AutoFormsTexts::FillOnFirstMethod(); }

AutoFormsPreprocessing::~AutoFormsPreprocessing() { Clear(); }

AutoFormsPreprocessing::AutoFormsPreprocessing(const AutoFormsPreprocessing& other) : PreprocessingMethod(other) {
  CopyFrom(other);
}

AutoFormsPreprocessing& AutoFormsPreprocessing::operator=(const AutoFormsPreprocessing& other) {
  if (this == &other) return *this;
  PreprocessingMethod::operator=(other);
  Clear();
  CopyFrom(other);
  return *this;
}

void AutoFormsPreprocessing::CopyFrom(const AutoFormsPreprocessing& other) {
  std::copy(std::begin(other.flags_), std::end(other.flags_), std::begin(flags_));
  for (const BackgroundDeletionZone* zone : other.zones_) zones_.push_back(new BackgroundDeletionZone(*zone));
  for (const BackgroundDeletionInfo* info : other.globalInfos_) globalInfos_.push_back(info->Clone());
  autoRegistration_ = other.autoRegistration_;
}

void AutoFormsPreprocessing::Clear() {
  DeleteAll(zones_);
  DeleteAll(globalInfos_);
  autoRegistration_ = nullptr;
}

const std::wstring& AutoFormsPreprocessing::ModuleName() { return AutoFormsTexts::Name(); }
const std::wstring& AutoFormsPreprocessing::ModuleDisplayName() { return AutoFormsTexts::DisplayName(); }
const std::wstring& AutoFormsPreprocessing::ModuleDescription() { return AutoFormsTexts::Description(); }

// Preprocessing --------------------------------------------------------------

Image* AutoFormsPreprocessing::Preprocess(Image*) { return nullptr; }

Image* AutoFormsPreprocessing::Preprocess(Image*, MatchResult*, int32_t, int32_t, int32_t, int32_t) { return nullptr; }

Image* AutoFormsPreprocessing::CopyAndApply(Image* image, MatchResult* match, const BackgroundDeletionZone* only,
                                            bool allZones, int32_t width, int32_t height, bool safeCopy,
                                            int32_t originLeft, int32_t originTop) {
  RequireBitonal(image);
  Image* result = Image::Create();
  try {
    if (safeCopy) {
      result->CreateBinaryImage(uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)), image->GetXResolution(),
                                image->GetYResolution());
      result->CopyRectSafe(image, 0, 0, 0, 0, width, height, false);
    } else {
      result->CreateBinaryImage(image->GetImageWidth(), image->GetImageHeight(), image->GetXResolution(),
                                image->GetYResolution());
      result->CopyRect(image, 0, 0, 0, 0, int32_t(image->GetImageWidth()), int32_t(image->GetImageHeight()));
    }
    auto apply = [&](const BackgroundDeletionZone* zone) {
      zone->RemoveFromImage(image, result, match, autoRegistration_, flags_[0], flags_[1], flags_[2], flags_[3],
                            originLeft, originTop);
    };
    if (allZones) {
      for (const BackgroundDeletionZone* zone : zones_) apply(zone);
    } else if (only != nullptr) {
      apply(only);
    }
  } catch (...) {
    result->Release();
    throw;
  }
  return result;
}

Image* AutoFormsPreprocessing::Preprocess(Image* image, MatchResult* match) {
  return CopyAndApply(image, match, nullptr, true, 0, 0, false, 0, 0);
}

Image* AutoFormsPreprocessing::Preprocess(Image* image, MatchResult* match, int32_t definedLeft, int32_t definedTop,
                                          int32_t definedWidth, int32_t definedHeight, int32_t placedLeft,
                                          int32_t placedTop, int32_t placedWidth, int32_t placedHeight) {
  const BackgroundDeletionZone* owner = nullptr;
  for (const BackgroundDeletionZone* zone : zones_) {
    if (zone->GetLeft() <= definedLeft && zone->GetTop() <= definedTop &&
        int64_t(zone->GetLeft()) + zone->GetWidth() >= int64_t(definedLeft) + definedWidth &&
        int64_t(zone->GetTop()) + zone->GetHeight() >= int64_t(definedTop) + definedHeight) {
      owner = zone;
      break;
    }
  }
  const bool placed = placedWidth > 0 && placedHeight > 0;
  return CopyAndApply(image, match, owner, false, definedWidth, definedHeight, true,
                      placed ? placedLeft : definedLeft, placed ? placedTop : definedTop);
}

// XML ------------------------------------------------------------------------

XmlNode* AutoFormsPreprocessing::Save(const std::wstring& name) {
  XmlNode* node = XmlNode::Create(name);
  for (const BackgroundDeletionZone* zone : zones_) zone->SaveToXml(node->AddChild(XmlNode::Create(L"BDZ")));
  for (const BackgroundDeletionInfo* info : globalInfos_) info->SaveToXml(node->AddChild(XmlNode::Create(L"BDI")));
  return node;
}

bool AutoFormsPreprocessing::Load(XmlNode* node, std::wstring, int32_t, int32_t) {
  Clear();
  if (node == nullptr) return true;
  std::list<XmlNode*> children;
  node->FilterChildren(children, L"BDZ");
  for (XmlNode* child : children) {
    auto* zone = new BackgroundDeletionZone();
    if (zone->LoadFromXml(child)) zones_.push_back(zone);
    else delete zone;
  }
  node->FilterChildren(children, L"BDI");
  for (XmlNode* child : children) {
    BackgroundDeletionInfo* info = BackgroundDeletionInfo::Create(child->GetPropertySizet(L"Type", 0));
    if (info == nullptr) continue;  // a kind this library does not know
    if (info->LoadFromXml(child)) globalInfos_.push_back(info);
    else delete info;
  }
  return true;
}

// Building -------------------------------------------------------------------

void AutoFormsPreprocessing::InitializeFromFieldDetection(FieldDetection* detection) {
  Clear();
  if (detection == nullptr) return;
  LinesDetection* lines = detection->GetLinesDetection();
  if (lines == nullptr) return;
  XDocPage* page = nullptr;
  if (XDocument* document = detection->GetMatchedXDoc(); document != nullptr && document->GetPageCount() > 0) {
    page = document->GetPage(0);
  }
  for (unsigned int i = 0; i < lines->GetHorLinesCount(); ++i) {
    globalInfos_.push_back(new BackgroundDeletionInfoLine(lines->GetHorLine(i), true));
  }
  for (unsigned int i = 0; i < lines->GetVerLinesCount(); ++i) {
    globalInfos_.push_back(new BackgroundDeletionInfoLine(lines->GetVerLine(i), false));
  }
  for (unsigned int i = 0; i < detection->GetFieldCount(); ++i) {
    const sFieldInfo field = detection->GetField(i);
    switch (field.type) {
      case kFieldCheckBox: globalInfos_.push_back(new BackgroundDeletionInfoCheckbox(field)); break;
      case kFieldBox:
        if (field.comb_count > 0) globalInfos_.push_back(new BackgroundDeletionInfoComb(field));
        else globalInfos_.push_back(new BackgroundDeletionInfoSimplerect(field));
        break;
      case kFieldComb:
        if (field.comb_count > 0) globalInfos_.push_back(new BackgroundDeletionInfoComb(field));
        break;
      case kFieldUnderline: globalInfos_.push_back(new BackgroundDeletionInfoUnderline(field)); break;
      default: break;
    }
  }
  if (page == nullptr) return;
  for (unsigned int i = 0; i < page->GetWordCount(); ++i) {
    XDocWord* word = page->GetWord(i);
    if (word != nullptr && !FieldDetection::WordIsBox(word)) globalInfos_.push_back(new BackgroundDeletionInfoLabel(*word));
  }
}

void AutoFormsPreprocessing::InitializeFromAutoFormsPreprocessing(AutoFormsPreprocessing* source, FormDef* form,
                                                                  Image* image) {
  RequireBitonal(image);
  if (form == nullptr) throw BaseException(ErrorId::kMissingObject);
  // The source's infos are taken first: the source may be this method,
  // whose lists the clearing empties.
  std::vector<BackgroundDeletionInfo*> infos;
  if (source != nullptr) {
    for (const BackgroundDeletionInfo* info : source->globalInfos_) infos.push_back(info->Clone());
  }
  Clear();
  FormRegistration& registration = form->GetRegistration();
  registration.SetTemplateFileName(registration.GetRegistrationProfile() != nullptr ? form->GetRegRefFilename()
                                                                                   : std::wstring());
  const int64_t imageWidth = image->GetImageWidth(), imageHeight = image->GetImageHeight();
  for (unsigned int z = 0; z < form->GetZoneCount(); ++z) {
    FormZone* formZone = form->GetZone(z);
    if (formZone == nullptr || formZone->GetLeft() >= imageWidth || formZone->GetTop() >= imageHeight) continue;
    int64_t left = formZone->GetLeft(), top = formZone->GetTop();
    int64_t width = formZone->GetWidth(), height = formZone->GetHeight();
    if (left < 0) {
      width += left;
      left = 0;
    }
    if (top < 0) {
      height += top;
      top = 0;
    }
    if (left + width >= imageWidth) width = imageWidth - left - 1;
    if (top + height >= imageHeight) height = imageHeight - top - 1;
    formZone->SetLeft(int32_t(left));
    formZone->SetTop(int32_t(top));
    formZone->SetWidth(int32_t(width));
    formZone->SetHeight(int32_t(height));
    auto* zone = new BackgroundDeletionZone(int32_t(left), int32_t(top), int32_t(width), int32_t(height));
    zones_.push_back(zone);
    for (const BackgroundDeletionInfo* info : infos) {
      const double share = OverlapShare(zone->GetRect(), info->GetRect());
      if (share <= 0.0) continue;
      if (info->GetType() == BDIT_Label && share > kLabelZoneShareLimit) continue;
      zone->AddInfo(info->Clone());
    }
  }
  DeleteAll(infos);
  for (BackgroundDeletionZone* zone : zones_) zone->CleanupDeletionInfo();
}

void AutoFormsPreprocessing::BDZAdd(AutoFormsPreprocessing* source, int32_t left, int32_t top, int32_t width,
                                    int32_t height) {
  auto* zone = new BackgroundDeletionZone(left, top, width, height);
  if (source != nullptr) {
    for (const BackgroundDeletionInfo* info : source->globalInfos_) {
      if (info->GetType() != BDIT_Label && OverlapShare(zone->GetRect(), info->GetRect()) > 0.0) {
        zone->AddInfo(info->Clone());
      }
    }
  }
  zone->CleanupDeletionInfo();
  zones_.push_back(zone);
}

// Editing accessors ----------------------------------------------------------

bool AutoFormsPreprocessing::GetBDZ(int32_t index, int32_t* left, int32_t* top, int32_t* width,
                                    int32_t* height) const {
  if (!InRange(index, zones_.size())) return false;
  Report(zones_[size_t(index)]->GetRect(), left, top, width, height);
  return true;
}

int32_t AutoFormsPreprocessing::GetBDICount(int32_t zone) const {
  if (!InRange(zone, zones_.size())) return 0;
  return int32_t(zones_[size_t(zone)]->GetBackgroundDeletionInfos().size());
}

bool AutoFormsPreprocessing::GetBDI(int32_t zone, int32_t index, int32_t* left, int32_t* top, int32_t* width,
                                    int32_t* height, int32_t* type) const {
  if (!InRange(zone, zones_.size())) return false;
  const auto& infos = zones_[size_t(zone)]->GetBackgroundDeletionInfos();
  if (!InRange(index, infos.size())) return false;
  Report(infos[size_t(index)]->GetRect(), left, top, width, height);
  if (type) *type = int32_t(infos[size_t(index)]->GetType());
  return true;
}

bool AutoFormsPreprocessing::GetGBDI(int32_t index, int32_t* left, int32_t* top, int32_t* width, int32_t* height,
                                     int32_t* type) const {
  if (!InRange(index, globalInfos_.size())) return false;
  Report(globalInfos_[size_t(index)]->GetRect(), left, top, width, height);
  if (type) *type = int32_t(globalInfos_[size_t(index)]->GetType());
  return true;
}

void AutoFormsPreprocessing::DelBDZ(int32_t index) {
  if (!InRange(index, zones_.size())) return;
  delete zones_[size_t(index)];
  zones_.erase(zones_.begin() + index);
}

void AutoFormsPreprocessing::DelBDI(int32_t zone, int32_t index) {
  if (!InRange(zone, zones_.size()) || index < 0) return;
  zones_[size_t(zone)]->DeleteInfo(size_t(index));
}

void AutoFormsPreprocessing::DelGBDI(int32_t index) {
  if (!InRange(index, globalInfos_.size())) return;
  delete globalInfos_[size_t(index)];
  globalInfos_.erase(globalInfos_.begin() + index);
}

void AutoFormsPreprocessing::DeleteOMRZone(int32_t left, int32_t top, int32_t width, int32_t height) {
  for (size_t i = 0; i < zones_.size(); ++i) {
    const BDRect& r = zones_[i]->GetRect();
    if (r.left == left && r.top == top && r.width == width && r.height == height) {
      DelBDZ(int32_t(i));
      return;
    }
  }
}

}  // namespace Tarn
