// Dictionary: a project dictionary, a list of entries that locators search
// fuzzily. Its entries live in a record-search index file (the engine's own
// format, see RecordSearch.h) named by IndexFile; a relative name is taken
// inside the project folder. GetRecSearch opens the index on first use and
// keeps it (null when the file is missing or unreadable: the dictionary then
// has no index); the caller does not release it. CreateRecordFilter gives a
// new filter (one reference for the caller) that splits entries as the
// dictionary was built: lower case, split at spaces.
//
// Reference counted: Create hands out one reference, the last Release
// deletes the dictionary with its open index. Copying copies the settings;
// the copy opens its own index.
#pragma once

#include <cstdint>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/platform/Export.h"

namespace Rivo2 {
class RecordSearch;
}

namespace Tarn {

class Project;
class RecordFilter;

class TARN_EXPORT Dictionary {
 public:
  static Dictionary* Create();
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  virtual ~Dictionary();
  virtual int32_t AddRefCount();
  virtual int32_t Release();

  const std::wstring& GetName() const { return m_name; }
  void SetName(const std::wstring& name) { m_name = name; }
  const std::wstring& GetIndexFile() const { return m_indexFile; }
  void SetIndexFile(const std::wstring& path);
  void SetProject(Project* project) { m_project = project; }

  Rivo2::RecordSearch* GetRecSearch();
  RecordFilter* CreateRecordFilter() const;

 protected:
  Dictionary() = default;

 private:
  void CloseIndex();

  int32_t m_refCount = 0;
  std::wstring m_name;
  std::wstring m_indexFile;
  Project* m_project = nullptr;
  Rivo2::RecordSearch* m_index = nullptr;
  bool m_indexTried = false;
};

class TARN_EXPORT DictionaryException : public BaseException {
 public:
  explicit DictionaryException(int32_t errorId) : BaseException(errorId) {}
  DictionaryException(int32_t errorId, const std::wstring& text) : BaseException(errorId, text) {}
  DictionaryException(const DictionaryException&) = default;
  DictionaryException& operator=(const DictionaryException&) = default;
  ~DictionaryException() override = default;
};

}  // namespace Tarn
