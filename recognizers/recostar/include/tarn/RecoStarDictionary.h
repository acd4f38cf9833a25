// RecoStarDictionary: one user dictionary of a RecoStar profile: the name the
// user gave it, its file extension, the three file times and the file's bytes
// kept inside the profile (zlib-compressed, then Base64), so that a profile
// carries its dictionaries from machine to machine.
//
// Whenever the profile is saved, loaded or asked for the engine's file path,
// the content is taken again from the source file when that exists, and on
// loading and on the path question the file that the engine reads is written
// from the content with the recorded times.
//
// Paths: the source file is the name's folder (or the engine's dictionary
// folder "<CommonProgramFiles>\Zelkor\RecoStar50\Dict\" when the name has no
// folder) with the name's file name and the extension. A source outside the
// engine's folder is read by the engine in place; otherwise the engine reads a
// copy in the data folder: "<project folder>\Data\Dict" of the open project,
// or "<common application data>\Zelkor\Data\Dict".
//
// Names read from profile XML are kept as stored, folder included, so that
// a dictionary keeps its folder through any number of save and load rounds.
// They are outside input all the same: a source file is only ever read (and
// only when it is a regular file), the extension must be a bare ".xyz", and
// the one file written, with its times, is the copy in the data folder,
// named by the name's bare file name and the extension; a file outside the
// data folder is never written. A name without a usable file name ("..",
// "dir\") leaves the dictionary without a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

namespace Tarn {

class XmlNode;

class TARN_EXPORT RecoStarDictionary final {
 public:
  RecoStarDictionary();
  explicit RecoStarDictionary(const std::wstring& name);
  RecoStarDictionary(const RecoStarDictionary& other) = default;
  RecoStarDictionary& operator=(const RecoStarDictionary& other) = default;
  ~RecoStarDictionary() = default;

  // The element "Dictionary" with the name, extension, times and content;
  // the content is first taken from the source file when it exists.
  virtual XmlNode* SaveToXmlNode();
  // Reads the element and writes the engine's file from the content.
  virtual bool LoadFromXmlNode(XmlNode* node);

  std::wstring& GetName() { return m_name; }
  const std::wstring& GetExtension() const { return m_extension; }
  const std::wstring& GetContent() const { return m_content; }
  FILETIME GetCreationTime() const { return m_creation; }
  FILETIME GetLastAccessTime() const { return m_lastAccess; }
  FILETIME GetLastWriteTime() const { return m_lastWrite; }

  std::wstring GetSourceFilePath();
  // The file that the engine reads, brought up to date (see above); empty
  // when the dictionary has no usable name.
  std::wstring GetFilePath();

  // Path helpers; "\" and "/" separate folders, a drive colon ends one.
  static std::wstring GetFileName(std::wstring path);
  static std::wstring GetFileNameWithoutExtension(std::wstring path);
  static std::wstring GetExtension(std::wstring path);
  static bool IsPathRooted(std::wstring path);
  static std::wstring PathCombineW(std::wstring first, std::wstring second);
  // Appends the files that match the pattern (a folder and a file-name
  // pattern with "*" and "?"), without "." and "..", folders, names holding
  // ".hex." and, when given, names of the excluded extension (any case).
  static void GetFiles(std::wstring pattern, std::vector<std::wstring>& files,
                       std::wstring excludedExtension);

  // Whether a text is a bare file name: not empty, no separator, drive
  // colon or control character, and not "." or "..".
  static bool IsBareFileName(const std::wstring& name);

 private:
  void Initialize();
  void SetName(std::wstring name);
  std::wstring GetSourcePathWithoutExtension();
  static std::wstring GetDictionaryDirectory();
  static std::wstring GetDataDirectory();
  void UpdateContent(std::wstring path);
  void UpdateFile(std::wstring path);
  void SetFileTime(std::wstring path);

  std::wstring m_name;
  std::wstring m_extension;
  FILETIME m_creation{};
  FILETIME m_lastAccess{};
  FILETIME m_lastWrite{};
  std::wstring m_content;
};

// The folder part of a path: the text before the last "\" or "/", or empty.
TARN_EXPORT std::wstring GetDirectoryName(std::wstring path);

}  // namespace Tarn
