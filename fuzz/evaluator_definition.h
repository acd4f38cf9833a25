// The shared body of the evaluator definition fuzz targets: a stream that a
// fresh method reads either loads or ends in one of the system's
// exceptions; a loaded definition that saves reads back and saves to the
// same bytes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/Exceptions.h"

namespace tarn::fuzz {

constexpr size_t kMaxDefinitionInput = 64 * 1024;

template <class Method>
std::string SaveOf(Method* method) {
  std::ostringstream out;
  method->Save(&out);
  return out.str();
}

template <class Method>
void FuzzDefinition(const uint8_t* data, size_t size) {
  if (size > kMaxDefinitionInput) return;
  Method* method = Method::Create();
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    method->Load(&in);
    std::string saved;
    try {
      saved = SaveOf(method);
    } catch (const Tarn::BaseException&) {
      method->Release();
      return;  // a definition Save refuses (a text too long to be read back)
    }
    Method* again = Method::Create();
    std::istringstream back(saved);
    try {
      again->Load(&back);
    } catch (const Tarn::BaseException&) {
      std::abort();  // what was saved must load
    }
    if (SaveOf(again) != saved) std::abort();
    again->Release();
  } catch (const Tarn::BaseException&) {
  }
  method->Release();
}

}  // namespace tarn::fuzz
