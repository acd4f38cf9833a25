// A fresh folder below the system's temporary folder that lives as long as
// the object; tests write their files there and never share one.
#pragma once

#include <filesystem>
#include <string>

namespace tarn::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The native path of a file inside the folder.
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarn::testing
