// Reading and writing a project file (its form is documented in Project.h).
#pragma once

#include <string>

namespace Tarn {

class Project;
class XmlNode;

class ProjectFile {
 public:
  // The file of a project path: the path itself when its last part ends in
  // ".xml" (in any case), otherwise "Project.xml" inside it; and the folder
  // that holds the file.
  static std::wstring FilePath(const std::wstring& path);
  static std::wstring FolderOf(const std::wstring& file);

  // Replaces the project's content with what the bytes hold; throws
  // FileIOException 2004 with the file name for content it refuses, and then
  // leaves the project as it was.
  static void Read(Project& project, const std::string& bytes, const std::wstring& file);
  static std::string Write(Project& project);

 private:
  struct SettingValues;
  static void WriteSettings(Project& project, XmlNode* node);
  static void ReadSettings(XmlNode* node, SettingValues& values);
  static void CommitSettings(Project& project, const SettingValues& values);
};

}  // namespace Tarn
