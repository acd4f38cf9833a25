// AdvZoneLoc: the per-page form definitions, automatic registrations and
// match results of a locate run, the registration results of a test and the
// zone images stored in the document (see AdvZoneLoc.h).
#include <cmath>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AutoRegistration.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/FormDef.h"
#include "tarn/Image.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocImage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

constexpr size_t kPathBuffer = 260;

template <typename T>
void ReleaseAndReset(std::vector<T*>& table) {
  for (T*& entry : table) {
    if (entry != nullptr) entry->Release();
    entry = nullptr;
  }
}

}  // namespace

int32_t AdvZoneLoc::PageToInt(XDocument* document, int32_t page) {
  if (document == nullptr || document->GetCDocument() == nullptr) return -1;
  const int32_t count = int32_t(document->GetCDocument()->GetPageCount());
  if (page == -1) return count - 1;
  if (page < 0) return -1;
  return page < count ? page : -1;
}

void AdvZoneLoc::BRARInit(int32_t pageCount) {
  BuildClassPath();
  // Entries left by an earlier run are given back first, so that a run that
  // ended by an exception leaks nothing.
  BRARRelease();
  const size_t size = pageCount < 0 ? 1 : size_t(pageCount) + 1;
  m_formDefs.assign(size, nullptr);
  m_autoRegistrations.assign(size, nullptr);
  m_matchResults.assign(size, nullptr);
}

void AdvZoneLoc::BRARRelease() {
  ReleaseAndReset(m_formDefs);
  ReleaseAndReset(m_autoRegistrations);
  ReleaseAndReset(m_matchResults);
}

bool AdvZoneLoc::BRGet(XDocument* reference, int32_t page, FormDef** formDef, AutoRegistration** registration) {
  *formDef = nullptr;
  *registration = nullptr;
  const int32_t last = int32_t(m_formDefs.size()) - 1;
  if (page < -1 || page >= last || m_settings.modes == 0) return false;
  const size_t index = page == -1 ? size_t(last) : size_t(page);
  if (GetProject() == nullptr || !BuildClassPath()) return false;
  const std::wstring project = GetProject()->GetProjectPath();
  if (m_formDefs[index] == nullptr) {
    auto format = [&](const wchar_t* pattern, bool withGuid) {
      wchar_t buffer[kPathBuffer];
      if (withGuid)
        tarn::platform::FormatIntoW(buffer, kPathBuffer, pattern, project.c_str(), m_classPath.c_str(),
                                    m_guid.c_str(), page);
      else
        tarn::platform::FormatIntoW(buffer, kPathBuffer, pattern, project.c_str(), m_classPath.c_str(), page);
      return std::wstring(buffer);
    };
    auto load = [](const std::wstring& path) -> FormDef* {
      FormDef* definition = FormDef::Create();
      try {
        definition->Load(path);
        return definition;
      } catch (...) {
        definition->Release();
        return nullptr;
      }
    };
    FormDef* definition = nullptr;
    const std::wstring guidPath = page == -1 ? format(L"%s\\Samples%s\\BR_%s_Last.mfd", true)
                                             : format(L"%s\\Samples%s\\BR_%s_%d.mfd", true);
    if (TarnFileExists(guidPath)) definition = load(guidPath);
    if (definition == nullptr) {
      const std::wstring oldPath = page == -1 ? format(L"%s\\Samples%s\\BR_Last.mfd", false)
                                              : format(L"%s\\Samples%s\\BR_%d.mfd", false);
      if (!TarnFileExists(oldPath)) return false;
      definition = load(oldPath);
      if (definition == nullptr) return false;
    }
    m_formDefs[index] = definition;
  }
  if (m_autoRegistrations[index] == nullptr) {
    AutoRegistration* created = nullptr;
    Image* image = nullptr;
    try {
      created = AutoRegistration::Create();
      created->SetModes(m_settings.modes);
      FormRegistration& formRegistration = m_formDefs[index]->GetRegistration();
      formRegistration.InitializeToAutoRegistration(created);
      if ((m_settings.modes & (RegImage | RegLines)) != 0 || m_settings.localImage) {
        image = Image::Create();
        image->Load(formRegistration.GetTemplateFileName(), PageToInt(reference, page));
        created->AddTemplate(image);
        image->Release();
        image = nullptr;
      }
      if ((m_settings.modes & RegOCR) != 0) created->AddTemplate(reference);
    } catch (...) {
      if (image != nullptr) image->Release();
      if (created != nullptr) created->Release();
      return false;
    }
    m_autoRegistrations[index] = created;
  }
  *formDef = m_formDefs[index];
  *registration = m_autoRegistrations[index];
  return true;
}

AutoRegistration* AdvZoneLoc::ARCreate(XDocument* reference, int32_t page) {
  AutoRegistration* registration = nullptr;
  try {
    const int32_t referencePage = PageToInt(reference, page);
    if (referencePage == -1) return nullptr;
    registration = AutoRegistration::Create();
    registration->SetModes(m_settings.modes);
    if ((m_settings.modes & (RegImage | RegLines)) != 0 || m_settings.localImage) {
      CDocPage* cpage = reference->GetCDocument()->GetPage(referencePage);
      Image* bitonal = cpage->GetBitonalImage(GetProject() != nullptr ? GetProject()->GetColorConversion() : nullptr);
      if (bitonal == nullptr) throw ImageException(ErrorId::kImageNotProcessable);
      registration->AddTemplate(bitonal);
    }
    if ((m_settings.modes & RegOCR) != 0) registration->AddTemplate(reference);
    return registration;
  } catch (...) {
    if (registration != nullptr) registration->Release();
    return nullptr;
  }
}

bool AdvZoneLoc::ARGet(XDocument* reference, int32_t page, AutoRegistration** registration) {
  *registration = nullptr;
  const int32_t last = int32_t(m_autoRegistrations.size()) - 1;
  if (page < -1 || page >= last || m_settings.modes == 0) return false;
  const size_t index = page == -1 ? size_t(last) : size_t(page);
  if (m_autoRegistrations[index] == nullptr) m_autoRegistrations[index] = ARCreate(reference, page);
  *registration = m_autoRegistrations[index];
  return true;
}

MatchResult* AdvZoneLoc::GetAutoRegistrationMatchResult(Image* pageImage, XDocument* document,
                                                       AutoRegistration* registration, int32_t slot,
                                                       int32_t referencePage, int32_t documentPage) {
  if (registration == nullptr || m_settings.modes == 0) return nullptr;
  if (slot < 0 || size_t(slot) >= m_matchResults.size()) return nullptr;
  if (m_matchResults[size_t(slot)] != nullptr) return m_matchResults[size_t(slot)];
  MatchResult* match = nullptr;
  try {
    registration->SetPageIndex(referencePage);
    registration->SetPageIndex2(documentPage);
    match = registration->Match(pageImage, document, m_settings.minConfImage, m_settings.minConfLines, m_settings.minConfOCR);
    if (match != nullptr)
      match->SetUseLocalVectors(m_settings.localVectors, int32_t(pageImage->GetImageWidth()),
                                int32_t(pageImage->GetImageHeight()));
  } catch (const ImageException&) {
    if (match != nullptr) match->Release();
    match = nullptr;
  }
  m_matchResults[size_t(slot)] = match;
  return match;
}

MatchResult* AdvZoneLoc::GetAutoRegistrationMatchResult(Image* pageImage, XDocument* document, int32_t page) {
  XDocument* reference = GetXDocRef();
  if (reference == nullptr) return nullptr;
  struct RunGuard {
    AdvZoneLoc* self;
    XDocument* reference;
    ~RunGuard() {
      self->BRARRelease();
      reference->Release();
    }
  } guard{this, reference};
  const int32_t pageCount =
      document != nullptr && document->GetCDocument() != nullptr ? int32_t(document->GetCDocument()->GetPageCount()) : 0;
  BRARInit(pageCount);
  AutoRegistration* registration = nullptr;
  ARGet(reference, page, &registration);
  // Page -1 is the last page, in the last slot of the tables.
  const int32_t slot = page == -1 ? pageCount : page;
  const int32_t referencePage = PageToInt(reference, page);
  const int32_t documentPage = PageToInt(document, page);
  MatchResult* match = GetAutoRegistrationMatchResult(pageImage, document, registration, slot, referencePage, documentPage);
  if (match != nullptr) match->AddRefCount();
  return match;
}

tagZoneRect AdvZoneLoc::GetRegistrationResult(int32_t zoneId) {
  auto found = m_registrationResults.find(zoneId);
  if (found == m_registrationResults.end()) throw BaseException(ErrorId::kNoRegistration);
  return found->second;
}

void AdvZoneLoc::SaveXDocImage(Image* zoneImage, MatchResult* match, XDocRepresentation* representation,
                               const std::wstring& name, int32_t page, int32_t definedLeft, int32_t definedTop,
                               int32_t definedWidth, int32_t definedHeight, int32_t placedLeft, int32_t placedTop,
                               int32_t placedRight, int32_t placedBottom, int32_t placedWidth,
                               int32_t placedHeight) {
  if (!m_saveXDocImages || representation == nullptr) return;
  XDocImage* image = XDocImage::Create();
  struct Release {
    XDocImage* image;
    ~Release() { image->Release(); }
  } release{image};
  image->SetImage(zoneImage);
  image->SetName(name);
  image->SetPageNr(page);
  image->SetOLeft(definedLeft);
  image->SetOTop(definedTop);
  image->SetOWidth(definedWidth);
  image->SetOHeight(definedHeight);
  int32_t l = definedLeft, t = definedTop, r = definedLeft + definedWidth - 1, b = definedTop + definedHeight - 1;
  int32_t w = definedWidth, h = definedHeight;
  if (match != nullptr) {
    l = placedLeft;
    t = placedTop;
    r = placedRight;
    b = placedBottom;
    w = placedWidth;
    h = placedHeight;
  }
  image->SetRLeft(l);
  image->SetRTop(t);
  image->SetRWidth(w);
  image->SetRHeight(h);
  image->SetP1X(l);
  image->SetP1Y(t);
  image->SetP2X(r);
  image->SetP2Y(t);
  image->SetP3X(l);
  image->SetP3Y(b);
  image->SetP4X(r);
  image->SetP4Y(b);
  for (unsigned i = 0; i < representation->GetImageCount(); ++i) {
    if (representation->GetImage(i)->GetName() == name) {
      representation->DeleteImage(i);
      break;
    }
  }
  representation->AddImage(image);
}

}  // namespace Tarn
