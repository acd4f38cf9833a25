// A2iATable: the A2iA document table of one A2iA zone locator - the text
// that tells the engine what kind of document it reads and which fields to
// read where, held as an IniFile. It adds the table's vocabulary (product,
// document type, image, resolution, country, one group of field sections
// per zone), the write-through of zone changes, the table file (8-bit
// Windows-1252 text with CR LF, written by Flush) and Diff, which takes back
// into the zones, sub-fields and mappings what was edited in the file since
// the last Flush.
//
// Field sections are named from templates in which "XXX" is the document
// type and "{0}" the 1-based field index; removal and renumbering touch only
// sections named by the field template's prefix. A Flush that cannot write
// its file throws FileIOException 2001, so that nothing goes on as if a
// stale file were current.
//
// MoveRelatedFilesToLocalFolder gathers the files that sections name by
// "fileName" into the locator's data folder, so that a project carries them.
// The values are outside input: a file counts as inside the folder only when
// no part of its path after the folder is "..", and a copy is named by the
// last part of the source path whatever separator ("\\" or "/") precedes it,
// so that neither a stored name nor a copy leaves the folder; only regular
// files are gathered (a device or pipe would never end).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IniFile.h"
#include "tarn/A2iAZoneLocTypes.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class A2iAZoneLocZone;
class A2iAZoneLocZones;
class A2iAZoneLocSubfields;
class A2iAZoneLocMappings;

// What the table tells its owner (the locator).
class A2iATableOwner {
 public:
  virtual void OnDocumentTypeChanged() = 0;

 protected:
  ~A2iATableOwner() = default;
};

class TARN_EXPORT A2iATable : public IniFile {
 public:
  static A2iATable* Create(A2iATableOwner* owner);
  void AddRefCount() { ++m_refCount; }
  void Release() {
    if (--m_refCount < 1) delete this;
  }
  A2iATable* Clone();

  std::wstring GetContent() override;
  bool SetContent(std::wstring text) override;
  bool IsEmpty() const { return GetSections().empty(); }
  void CheckNew();

  void SetFileName(const std::wstring& path) { m_fileName = path; }
  const std::wstring& GetFileName() const { return m_fileName; }
  // The reference image: written as "imageName", its x resolution as
  // "resolution_Dpi"; an image that cannot be read keeps the resolutions.
  void SetImageFileName(const std::wstring& path);
  const std::wstring& GetImageFileName() const { return m_imageFileName; }
  double GetXRes() const { return m_xRes; }
  double GetYRes() const { return m_yRes; }
  void SetReader(A2iAZoneLocReader reader, bool rewrite, A2iAZoneLocZones* zones);
  A2iAZoneLocReader GetReader() const { return m_reader; }
  bool SetA2iADocumentTypeAsString(const std::wstring& name);
  A2iAZoneLocDocType GetA2iADocumentType() const;
  void SetA2iADocumentType(A2iAZoneLocDocType value);
  const std::wstring& GetDocTypeName() const { return m_docType; }
  std::wstring GetCountry() const;
  const std::wstring& GetDefaultCountry() const { return m_country; }
  static std::wstring GetA2iANewZoneName() { return L"@@@new<<<"; }

  void SetValues(A2iAZoneLocZone* zone, const std::wstring& name);
  bool SetValues(const std::wstring& name, double left, double top, double width, double height);
  void RemoveSections(A2iAZoneLocZone* zone);
  void RemoveSections(const std::wstring& typeName);
  int32_t GetIndex(const std::wstring& name, bool& isNew) const;
  int32_t GetNextIndex() const;
  void SectionToZone(const std::wstring& section, A2iAZoneLocZone* zone);
  std::wstring GetFieldDefine() const;
  std::wstring GetBoxDefine() const;
  std::wstring GetFieldInfoDefine() const;
  std::wstring GetWordInputDefine() const;
  std::wstring GetCaseCharactersDefine() const;

  void Flush();
  bool Diff(A2iAZoneLocZones* zones, A2iAZoneLocSubfields* subfields, A2iAZoneLocMappings* mappings,
            std::wstring& message);
  const std::vector<std::wstring>& GetFlushedIds() const { return m_flushedIds; }
  // Copies the files the sections name into `folder` (see the class
  // comment); FileIOException 2002 with the target when a copy fails.
  void MoveRelatedFilesToLocalFolder(std::wstring folder);

  static std::wstring IntToString(int32_t value);
  static int32_t StringToInt(const std::wstring& text);
  static std::wstring DoubleToString(double value);
  static double StringToDouble(const std::wstring& text);
  static std::string TarnToString(const std::wstring& text);
  static std::wstring StringToTarn(const std::string& text);
  // The index of a section name: the number between its first "[" and "]".
  static int32_t SectionIndex(const std::wstring& section);

  // The plain text operations, for the locator and tests.
  using IniFile::GetValue;
  using IniFile::SetValue;
  using IniFile::SectionExists;
  using IniFile::GetSections;

 protected:
  ~A2iATable() override = default;

 private:
  explicit A2iATable(A2iATableOwner* owner);
  void SetDefaultCountry();
  void SetDefaultCountryValue();
  std::wstring CaseSection() const;
  std::wstring Define(const wchar_t* suffix) const;
  static std::wstring Numbered(const std::wstring& define, int32_t index);

  int32_t m_refCount = 0;
  std::wstring m_fileName;
  std::wstring m_imageFileName = L"<Empty>";
  double m_xRes = 1.0, m_yRes = 1.0;
  A2iAZoneLocReader m_reader = kA2iAFieldReader;
  std::wstring m_docType;
  std::wstring m_country;
  std::vector<std::wstring> m_flushedIds;
  A2iATableOwner* m_owner;
};

}  // namespace Tarn
