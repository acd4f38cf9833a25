// The A2iA zone locator's whole definition stream with its table file: the
// input is the stream, optionally followed by the marker line and the bytes
// of the table file that lies in the data folder of the stream's Guid. Any
// input loads or is refused with a BaseException, and a refused stream leaves
// the fresh locator empty with its own Guid; what loads saves, and that
// stream loads into a second locator and saves to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tarn/A2iAZoneLoc.h"
#include "tarn/Exceptions.h"
#include "tarn/Project.h"
#include "tarn/StreamHelper.h"
#include "tarn/platform/Path.h"

namespace {

constexpr std::string_view kTableMarker = "\n=====TBL=====\n";

// One project folder for the whole run; its Data folder is emptied after
// every input.
struct ProjectFolder {
  ProjectFolder() {
    char name[] = "/tmp/a2iazoneloc_stream_XXXXXX";
    if (mkdtemp(name) == nullptr) std::abort();
    root = name;
    project = Tarn::Project::Create();
    project->SetProjectPath(tarn::platform::FromNativePath(root.string()));
  }
  ~ProjectFolder() {
    project->Release();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::filesystem::path root;
  Tarn::Project* project;
};

// A Guid that names one folder inside the project's Data folder; the table
// file is written only there.
bool OneFolderName(const std::wstring& guid) {
  if (guid.empty() || guid.size() > 64) return false;
  for (wchar_t c : guid) {
    const bool ok = (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'-';
    if (!ok) return false;
  }
  return true;
}

std::string SaveOf(Tarn::A2iAZoneLoc* locator) {
  std::stringstream out;
  if (!locator->Save(&out)) __builtin_trap();
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  using namespace Tarn;
  static ProjectFolder folder;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t marker = input.find(kTableMarker);
  const std::string stream(input.substr(0, marker));

  A2iAZoneLoc* locator = A2iAZoneLoc::Create();
  locator->SetProject(folder.project);
  const std::wstring ownGuid = locator->GetGuid();

  if (marker != std::string_view::npos) {
    std::wstring guid;
    try {
      std::istringstream head(stream);
      StreamHelper::ReadLong(&head);
      StreamHelper::ReadLong(&head);
      StreamHelper::ReadBool(&head);
      guid = StreamHelper::ReadString(&head);
    } catch (const BaseException&) {
    }
    if (OneFolderName(guid)) {
      locator->SetGuid(guid);
      locator->CreateDataFolderIfNotExists();
      std::ofstream table(tarn::platform::ToNativePath(locator->GetA2iATableFileName()), std::ios::binary);
      const std::string_view bytes = input.substr(marker + kTableMarker.size());
      table.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      locator->SetGuid(ownGuid);
    }
  }

  bool loaded = false;
  try {
    std::istringstream in(stream);
    loaded = locator->Load(&in);
  } catch (const BaseException&) {
  }
  if (!loaded) {
    if (locator->GetGuid() != ownGuid || locator->GetZones()->GetCount() != 0 ||
        locator->GetSubfields()->GetCount() != 0 || locator->GetMappings()->GetCount() != 0)
      __builtin_trap();
  } else if (OneFolderName(locator->GetGuid())) {
    const std::string saved = SaveOf(locator);
    A2iAZoneLoc* second = A2iAZoneLoc::Create();
    second->SetProject(folder.project);
    std::istringstream back(saved);
    if (!second->Load(&back)) __builtin_trap();
    if (SaveOf(second) != saved) __builtin_trap();
    second->Release();
  }
  locator->Release();
  std::error_code ec;
  std::filesystem::remove_all(folder.root / "Data", ec);
  return 0;
}
