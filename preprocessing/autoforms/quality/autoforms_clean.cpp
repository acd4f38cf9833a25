// autoforms_clean BLANK OUT [FILLED] [--labels FILE]
//
// Cleans a filled-in form (or, without FILLED, the blank form itself) with
// what the blank form prints, and writes the result as a G4 TIFF.
#include <cstdio>
#include <cstring>
#include <string>

#include "FormCleaning.h"
#include "tarn/Exceptions.h"
#include "tarn/platform/Text.h"

int main(int argc, char** argv) {
  std::string labels;
  std::string positional[3];
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--labels") == 0 && i + 1 < argc) labels = argv[++i];
    else if (count < 3) positional[count++] = argv[i];
  }
  if (count < 2) {
    std::fprintf(stderr, "usage: autoforms_clean BLANK OUT [FILLED] [--labels FILE]\n");
    return 2;
  }
  try {
    Tarn::Image* blank = Tarn::Image::Create();
    blank->Load(tarn::platform::FromUtf8(positional[0]));
    Tarn::Image* filled = blank;
    if (count == 3) {
      filled = Tarn::Image::Create();
      filled->Load(tarn::platform::FromUtf8(positional[2]));
    }
    Tarn::Image* cleaned = tarn::autoforms::CleanForm(
        blank, filled, labels.empty() ? std::vector<Tarn::BDRect>() : tarn::autoforms::ReadLabelBoxes(labels));
    cleaned->Save(tarn::platform::FromUtf8(positional[1]));
    cleaned->Release();
    if (filled != blank) filled->Release();
    blank->Release();
  } catch (const Tarn::BaseException& e) {
    std::fprintf(stderr, "autoforms_clean: %ls\n", e.GetErrorDescription().c_str());
    return 1;
  }
  return 0;
}
