// ForeignPageRecognizer: a page recognizer of the base class only, of no
// server's own class, for the tests of the COM objects' internal sets
// (which must refuse it). Its texts are the name it is made with; it
// recognises nothing. Made with new and one reference, as a server's
// recognizer is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tarn/Recognizer.h"

namespace Tarn::testing {

struct ForeignPageRecognizer : PageRecognizer {
  explicit ForeignPageRecognizer(std::wstring text) : name(std::move(text)) {}
  const std::wstring& GetClassname() override { return name; }
  const std::wstring& GetDisplayname() override { return name; }
  const std::wstring& GetDescription() override { return name; }
  void GetVersion(std::wstring&, std::wstring&) override {}
  int32_t Init() override { return 0; }
  int32_t Deinit() override { return 0; }
  int32_t Recognize(XDocument*, PageRecogProfile*, int32_t) override { return 0; }
  bool IsParallelizable() override { return false; }
  std::wstring name;
};

}  // namespace Tarn::testing
