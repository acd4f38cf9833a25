// a2ia_make_g4 <in.tif> <out.tif>: rewrites a bitonal TIFF page (as
// pdftoppm -mono -tiff writes it) as a CCITT G4 TIFF through the host's
// image class, for the committed test pages.
#include <cstdio>

#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/platform/Text.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: a2ia_make_g4 <in.tif> <out.tif>\n");
    return 2;
  }
  Tarn::Image* image = Tarn::Image::Create();
  try {
    image->Load(tarn::platform::FromUtf8(argv[1]));
    if (!image->IsBinary()) {
      std::fprintf(stderr, "not a bitonal page\n");
      image->Release();
      return 1;
    }
    image->Save(tarn::platform::FromUtf8(argv[2]));
  } catch (const Tarn::BaseException& e) {
    std::fprintf(stderr, "%s\n", tarn::platform::ToUtf8(e.GetErrorDescription()).c_str());
    image->Release();
    return 1;
  }
  image->Release();
  return 0;
}
