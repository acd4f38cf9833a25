// The C host's page image: what the host's document library would hand
// out, a bitonal page wrapped as IPnxImage, with the stand-in engine's
// script for its zone written into the work folder.
#include <filesystem>

#include "tarn/Image.h"
#include "tarn/PnxObjects.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/RecoStarScript.h"

extern "C" IPnxImage* zone_host_image(const char* work_folder) {
  const std::filesystem::path folder(work_folder);
  std::filesystem::create_directories(folder);
  tarn::testing::RecoStarScript().Line().Word().Rect('4', 3, 4, 7, 9, 255).Rect('2', 12, 4, 7, 9, 204).Line().Install(
      folder / "script.txt");
  Tarn::Image* image = Tarn::Image::Create();
  tarn::testing::MakeBlankPage(image, tarn::testing::PageKind::kBitonal, 400, 300, 300, 300);
  IPnxImage* wrapped = nullptr;
  PnxCreateImage(image, &wrapped);
  image->Release();
  return wrapped;
}
