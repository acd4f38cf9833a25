// Export and import of a definition with the profiles it uses and the
// class's sample folder (see AdvZoneLoc.h).
//
// Export stream: the definition stream of Save, then the recognition
// profile block (count n, the project's default zone OCR and OMR profile
// ids, n times id and XML) and the image cleanup profile block (count m,
// m times id and XML). Import reads the recognition block from version 100
// on and the cleanup block from version 109 on; a legacy stream (below 100)
// has neither and copies no samples.
//
// A refused import (a stream that ends early, a forged string, a newer
// list, a legacy stream it cannot convert, a profile id the blocks do not
// map, profile XML no factory reads) restores the locator's definition and
// removes the profiles it added from the project before the exception goes
// on. A failing sample copy is reported after the definition and profiles
// were taken over (FileIOException 2002), as is a class path that may not
// become a folder.
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "internal/AdvZoneLocTexts.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/FileUtils.h"
#include "tarn/Held.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/StreamHelper.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

constexpr int32_t kFirstProfileVersion = 100;
constexpr int32_t kFirstCleanupVersion = 109;
const std::wstring kLocalProfilePrefix = L"__LOCAL_PROFILE_";

bool IsLocalProfileName(const std::wstring& name) { return name.compare(0, kLocalProfilePrefix.size(), kLocalProfilePrefix) == 0; }

void AddOnce(std::vector<int32_t>& ids, int32_t id) {
  for (int32_t known : ids)
    if (known == id) return;
  ids.push_back(id);
}

// The project's profile lists as they were before an import: the ids
// present, the next-id counters and the defaults, so that what an import
// added can be taken out again.
struct ProfileSnapshot {
  std::set<int32_t> recogIds;
  std::set<int32_t> cleanupIds;
  int32_t recogNextId = 0;
  int32_t cleanupNextId = 0;
  int32_t defaultPr = -1;
  int32_t defaultZrOcr = -1;
  int32_t defaultZrOmr = -1;

  void Take(Project* project) {
    RecogProfiles* recog = project->GetRecogProfiles();
    for (unsigned int i = 0; i < recog->GetCount(); ++i) recogIds.insert(recog->GetItem(static_cast<int32_t>(i))->GetId());
    recogNextId = recog->GetNextId(false);
    defaultPr = recog->GetDefaultProfileIdPr();
    defaultZrOcr = recog->GetDefaultProfileIdZrOcr();
    defaultZrOmr = recog->GetDefaultProfileIdZrOmr();
    ImageCleanupProfiles* cleanup = project->GetImageCleanupProfiles();
    for (unsigned int i = 0; i < cleanup->GetCount(); ++i)
      cleanupIds.insert(cleanup->GetItem(static_cast<int32_t>(i))->GetId());
    cleanupNextId = cleanup->GetNextId(false);
  }

  void Restore(Project* project) const {
    RecogProfiles* recog = project->GetRecogProfiles();
    for (int32_t i = static_cast<int32_t>(recog->GetCount()) - 1; i >= 0; --i)
      if (recogIds.count(recog->GetItem(i)->GetId()) == 0) recog->RemoveItem(i);
    recog->SetNextId(recogNextId);
    recog->SetDefaultProfileIdPr(defaultPr);
    recog->SetDefaultProfileIdZrOcr(defaultZrOcr);
    recog->SetDefaultProfileIdZrOmr(defaultZrOmr);
    ImageCleanupProfiles* cleanup = project->GetImageCleanupProfiles();
    for (int32_t i = static_cast<int32_t>(cleanup->GetCount()) - 1; i >= 0; --i)
      if (cleanupIds.count(cleanup->GetItem(i)->GetId()) == 0) cleanup->RemoveItem(i);
    cleanup->SetNextId(cleanupNextId);
  }
};

// An id that the profile blocks do not map: the stream is not one that an
// export wrote.
int32_t Mapped(const std::map<int32_t, int32_t>& ids, int32_t id) {
  const auto found = ids.find(id);
  if (found == ids.end()) throw FileIOException(ErrorId::kStreamRead);
  return found->second;
}

}  // namespace

bool AdvZoneLoc::CompareProfiles(const std::wstring& first, const std::wstring& second) {
  static const std::wstring kId = L"Id=\"";
  const size_t firstId = first.find(kId);
  const size_t secondId = second.find(kId);
  if (firstId == std::wstring::npos || secondId == std::wstring::npos) return false;
  if (firstId != secondId || first.compare(0, firstId, second, 0, secondId) != 0) return false;
  // The id's closing quote, then the quote that closes the value of the
  // attribute after it (its opening quote lies within the next 8 characters).
  auto tailStart = [](const std::wstring& text, size_t idAt, size_t& start) {
    const size_t idEnd = text.find(L'"', idAt + kId.size());
    if (idEnd == std::wstring::npos || idEnd + 8 > text.size()) return false;
    start = text.find(L'"', idEnd + 8);
    return start != std::wstring::npos;
  };
  size_t firstTail = 0;
  size_t secondTail = 0;
  if (!tailStart(first, firstId, firstTail) || !tailStart(second, secondId, secondTail)) return false;
  return first.compare(firstTail, std::wstring::npos, second, secondTail, std::wstring::npos) == 0;
}

bool AdvZoneLoc::Export(std::ostream* stream, const std::wstring& folder) {
  if (!Save(stream)) return false;
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  RecogProfiles* recog = project->GetRecogProfiles();
  const int32_t defaultOcr = recog->GetDefaultProfileIdZrOcr();
  const int32_t defaultOmr = recog->GetDefaultProfileIdZrOmr();
  std::vector<int32_t> recogIds;
  for (unsigned int i = 0; i < m_zones->GetCount(); ++i) {
    int32_t id = m_zones->GetItem(static_cast<int32_t>(i))->GetRecogProfileId();
    if (id == RecogProfiles::kDefaultZoneOcrId) id = defaultOcr;
    if (id == RecogProfiles::kDefaultZoneOmrId) id = defaultOmr;
    AddOnce(recogIds, id);
  }
  std::vector<std::pair<int32_t, std::wstring>> recogEntries;
  for (int32_t id : recogIds) {
    RecogProfile* profile = recog->GetItemById(id);
    std::wstring xml;
    profile->SaveXML(xml);
    recogEntries.emplace_back(profile->GetId(), std::move(xml));
  }
  ImageCleanupProfiles* cleanup = project->GetImageCleanupProfiles();
  std::vector<int32_t> cleanupIds;
  for (unsigned int i = 0; i < m_zones->GetCount(); ++i) {
    const int32_t id = m_zones->GetItem(static_cast<int32_t>(i))->GetCleanupProfileId();
    if (id >= 0) AddOnce(cleanupIds, id);
  }
  for (unsigned int i = 0; i < m_anchorZones->GetCount(); ++i) {
    const int32_t id = m_anchorZones->GetItem(static_cast<int32_t>(i))->GetCleanupProfileId();
    if (id >= 0) AddOnce(cleanupIds, id);
  }
  std::vector<std::pair<int32_t, std::wstring>> cleanupEntries;
  for (int32_t id : cleanupIds) {
    ImageCleanupProfile* profile = cleanup->GetItemById(id);
    std::wstring xml;
    profile->SaveXML(xml);
    cleanupEntries.emplace_back(profile->GetId(), std::move(xml));
  }

  StreamHelper::WriteLong(stream, static_cast<int32_t>(recogEntries.size()));
  StreamHelper::WriteLong(stream, defaultOcr);
  StreamHelper::WriteLong(stream, defaultOmr);
  for (const auto& entry : recogEntries) {
    StreamHelper::WriteLong(stream, entry.first);
    StreamHelper::WriteString(stream, entry.second);
  }
  StreamHelper::WriteLong(stream, static_cast<int32_t>(cleanupEntries.size()));
  for (const auto& entry : cleanupEntries) {
    StreamHelper::WriteLong(stream, entry.first);
    StreamHelper::WriteString(stream, entry.second);
  }

  if (folder.empty()) return true;
  // The samples of this locator's class, not of whatever class path the
  // last lookup left.
  if (!BuildClassPath()) throw FileIOException(ErrorId::kFileCreate, folder);
  return CopyFiles(SampleFolder(), folder + L"\\Samples", L"*.*", true, true);
}

void AdvZoneLoc::ImportProfiles(std::istream* stream, int32_t version) {
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  RecogProfiles* recog = project->GetRecogProfiles();
  const int32_t count = StreamHelper::ReadLong(stream);
  const int32_t oldDefaultOcr = StreamHelper::ReadLong(stream);
  const int32_t oldDefaultOmr = StreamHelper::ReadLong(stream);
  std::map<int32_t, int32_t> recogIds;
  // The XML of the project's profiles in list order, made once per import;
  // an imported profile joins the end, as it joins the list.
  std::vector<std::pair<int32_t, std::wstring>> projectXml;
  for (unsigned int p = 0; p < recog->GetCount(); ++p) {
    RecogProfile* existing = recog->GetItem(static_cast<int32_t>(p));
    std::wstring existingXml;
    existing->SaveXML(existingXml);
    projectXml.emplace_back(existing->GetId(), std::move(existingXml));
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t oldId = StreamHelper::ReadLong(stream);
    std::wstring xml = StreamHelper::ReadString(stream);
    bool found = false;
    for (size_t p = 0; p < projectXml.size() && !found; ++p) {
      if (CompareProfiles(xml, projectXml[p].second)) {
        recogIds[oldId] = projectXml[p].first;
        found = true;
      }
    }
    if (!found) {
      const int32_t id = recog->ImportFromXml(xml);
      recogIds[oldId] = id;
      std::wstring importedXml;
      recog->GetItemById(id)->SaveXML(importedXml);
      projectXml.emplace_back(id, std::move(importedXml));
    }
  }
  for (unsigned int i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(static_cast<int32_t>(i));
    int32_t id = zone->GetRecogProfileId();
    if (id == RecogProfiles::kDefaultZoneOcrId) id = oldDefaultOcr;
    if (id == RecogProfiles::kDefaultZoneOmrId) id = oldDefaultOmr;
    zone->SetRecogProfileId(Mapped(recogIds, id));
  }
  if (version < kFirstCleanupVersion) return;

  ImageCleanupProfiles* cleanup = project->GetImageCleanupProfiles();
  const int32_t cleanupCount = StreamHelper::ReadLong(stream);
  std::map<int32_t, int32_t> cleanupIds;
  for (int32_t i = 0; i < cleanupCount; ++i) {
    const int32_t oldId = StreamHelper::ReadLong(stream);
    std::wstring xml = StreamHelper::ReadString(stream);
    std::wstring name;
    {
      Held<ImageCleanupProfile> probe(ImageCleanupProfile::Create());
      probe->LoadXML(xml);
      name = probe->GetName();
    }
    if (IsLocalProfileName(name)) {
      cleanupIds[oldId] = cleanup->ImportFromXml(xml);
      continue;
    }
    bool found = false;
    for (unsigned int p = 0; p < cleanup->GetCount() && !found; ++p) {
      ImageCleanupProfile* existing = cleanup->GetItem(static_cast<int32_t>(p));
      if (IsLocalProfileName(existing->GetName())) continue;
      std::wstring existingXml;
      existing->SaveXML(existingXml);
      if (CompareProfiles(xml, existingXml)) {
        cleanupIds[oldId] = existing->GetId();
        found = true;
      }
    }
    if (!found) cleanupIds[oldId] = cleanup->ImportFromXml(xml);
  }
  auto remap = [&](int32_t& id, int32_t ownerId) {
    if (id < 0) return;
    id = Mapped(cleanupIds, id);
    ImageCleanupProfile* profile = cleanup->GetItemById(id);
    if (IsLocalProfileName(profile->GetName()))
      profile->SetName(kLocalProfilePrefix + m_guid + L"_" + tarn::platform::FormatW(L"%d", ownerId));
  };
  for (unsigned int i = 0; i < m_zones->GetCount(); ++i) {
    AdvZoneLocZone* zone = m_zones->GetItem(static_cast<int32_t>(i));
    int32_t id = zone->GetCleanupProfileId();
    remap(id, zone->GetId());
    zone->SetCleanupProfileId(id);
  }
  for (unsigned int i = 0; i < m_anchorZones->GetCount(); ++i) {
    AdvZoneLocAnchorZone* anchor = m_anchorZones->GetItem(static_cast<int32_t>(i));
    int32_t id = anchor->GetCleanupProfileId();
    remap(id, anchor->GetId());
    anchor->SetCleanupProfileId(id);
  }
}

bool AdvZoneLoc::Import(std::istream* stream, const std::wstring& folder) {
  Project* project = GetProject();
  if (project == nullptr) throw BaseException(ErrorId::kMissingObject);
  std::ostringstream before;
  Save(&before);
  const bool saveImages = m_saveXDocImages;
  ProfileSnapshot snapshot;
  snapshot.Take(project);
  int32_t version = 0;
  try {
    if (!LoadInternal(stream, true, &version)) return false;
    if (version < kFirstProfileVersion) return true;
    ImportProfiles(stream, version);
  } catch (...) {
    snapshot.Restore(project);
    std::istringstream previous(before.str());
    LoadInternal(&previous, false, nullptr);
    m_saveXDocImages = saveImages;
    throw;
  }
  if (folder.empty()) return true;
  if (!BuildClassPath()) throw FileIOException(ErrorId::kFileCreate, folder);
  std::wstring target = SampleFolder();
  if (!target.empty() && target.back() == L'\\') target.pop_back();
  if (!CopyFiles(folder + L"\\Samples", target, L"*.*", true, true))
    throw FileIOException(ErrorId::kFileCreate, folder);
  return true;
}

}  // namespace Tarn
