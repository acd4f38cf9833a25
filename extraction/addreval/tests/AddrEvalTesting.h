// Helpers of the address evaluator's tests: a project in a temporary
// folder with one evaluator, source files written in code, and readers of
// the data-folder files written from their formats (not from the code that
// writes them).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tarn/AddressEvaluator.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn::testing {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A map file: count, then (64-bit position, 32-bit line) entries.
inline std::map<uint64_t, uint32_t> ReadMapFile(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  auto le = [&](size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes.at(at + i))) << (8 * i);
    return v;
  };
  std::map<uint64_t, uint32_t> map;
  const uint64_t count = le(0, 4);
  size_t at = 4;
  for (uint64_t i = 0; i < count; ++i, at += 12) map[le(at, 8)] = static_cast<uint32_t>(le(at + 8, 4));
  if (at != bytes.size()) map[UINT64_MAX] = 0;  // trailing bytes: never expected
  return map;
}

// The lines of ProcessedDB.txt with the byte position each starts at; every
// line must end with CR LF.
struct ProcessedLine {
  uint64_t position;
  std::string bytes;
};
inline std::vector<ProcessedLine> ReadProcessed(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<ProcessedLine> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({start, "<no CR LF>" + bytes.substr(start)});
      break;
    }
    lines.push_back({start, bytes.substr(start, end - start)});
    start = end + 2;
  }
  return lines;
}

// A project folder with one address evaluator in it.
class EvaluatorProject {
 public:
  EvaluatorProject() : project_(Project::Create()), method_(AddressEvaluator::Create()) {
    project_->SetProjectPath(Folder());
    method_->SetProject(project_);
  }
  ~EvaluatorProject() {
    method_->Release();
    project_->Release();
  }
  EvaluatorProject(const EvaluatorProject&) = delete;
  EvaluatorProject& operator=(const EvaluatorProject&) = delete;

  AddressEvaluator& method() { return *method_; }
  Project& project() { return *project_; }
  std::wstring Folder() const { return tarn::platform::FromUtf8(temp_.path().string()); }
  std::filesystem::path Native(const std::wstring& path) const { return tarn::platform::ToNativePath(path); }
  std::filesystem::path Root() const { return temp_.path(); }

  // Writes a source file as UTF-8 with a byte-order mark.
  std::wstring WriteSource(const std::string& name, const std::wstring& text) const {
    std::ofstream out(temp_.path() / name, std::ios::binary);
    out << "\xEF\xBB\xBF" << tarn::platform::ToUtf8(text);
    return tarn::platform::FromUtf8((temp_.path() / name).string());
  }

  // Columns zip, city, street (and more as given), delimiter ";".
  void AssignRoles(const std::vector<eformatDatabaseField>& roles, const std::wstring& delimiters = L";") {
    method_->SetDelimiterChars(delimiters);
    for (size_t c = 0; c < roles.size(); ++c) method_->SetMapColumnID(static_cast<int32_t>(c), roles[c]);
  }

 private:
  tarn::testing::TempFolder temp_;
  Project* project_;
  AddressEvaluator* method_;
};

// A document with one field per input locator (one alternative holding the
// text) and the evaluator's result field.
class InputDocument {
 public:
  explicit InputDocument(const std::wstring& resultName) : document_(XDocument::Create()) {
    XDocField* result = XDocField::Create();
    result->SetName(resultName);
    document_->AddLocator(result);
    result->Release();
  }
  ~InputDocument() { document_->Release(); }
  InputDocument(const InputDocument&) = delete;
  InputDocument& operator=(const InputDocument&) = delete;

  void Add(const std::wstring& name, const std::wstring& text, double confidence = 0.9) {
    XDocField* field = XDocField::Create();
    field->SetName(name);
    XDocFieldAlternative* alternative = XDocFieldAlternative::Create();
    alternative->SetText(text);
    alternative->SetConfidence(confidence);
    alternative->SetLeft(10);
    alternative->SetWidth(50);
    field->AddAlternative(alternative);
    alternative->Release();
    document_->AddLocator(field);
    field->Release();
  }
  XDocument* get() { return document_; }
  XDocField* Field(const std::wstring& name) { return document_->GetLocatorByName(name); }

 private:
  XDocument* document_;
};

}  // namespace Tarn::testing
