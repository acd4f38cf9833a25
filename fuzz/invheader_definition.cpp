// Fuzz target: the invoice header locator's definition stream. A stream
// either loads or ends in one of the system's exceptions; a loaded
// definition that saves reads back into a new method of the same project
// and saves to the same bytes again.
#include <cstdlib>
#include <sstream>
#include <string>

#include "tarn/Exceptions.h"
#include "tarn/InvoiceHeaderLocator.h"
#include "tarn/Project.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

std::string SaveOf(Tarn::InvoiceHeaderLocator* method) {
  std::ostringstream out;
  method->Save(&out);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  Tarn::Project* project = Tarn::Project::Create();
  Tarn::InvoiceHeaderLocator* method = Tarn::InvoiceHeaderLocator::Create();
  method->SetProject(project);
  try {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    method->Load(&in);
    std::string saved;
    bool saves = true;
    try {
      saved = SaveOf(method);
    } catch (const Tarn::BaseException&) {
      saves = false;  // a text too long to be read back
    }
    if (saves) {
      Tarn::InvoiceHeaderLocator* again = Tarn::InvoiceHeaderLocator::Create();
      again->SetProject(project);
      std::istringstream back(saved);
      try {
        again->Load(&back);
      } catch (const Tarn::BaseException&) {
        std::abort();  // what was saved must load
      }
      if (SaveOf(again) != saved) std::abort();
      again->Release();
    }
  } catch (const Tarn::BaseException&) {
  }
  method->Release();
  project->Release();
  return 0;
}
