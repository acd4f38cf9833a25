// Fuzz targets of the hand-print detector. handprint_detect: the input's
// first bytes choose the page size (up to 256 x 256, or one or two rows of
// 32766 to 32769 pixels around the 16-bit cap), the mode, the resolution and which
// outputs are given; the rest are the page's pixel bytes (repeated). Every
// call frees all it took, so leaks show too. handprint_blob: the input is a
// model blob for the engine's reader.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "handprint/HandPrintSense.h"
#include "netengine/NetworkEngine.h"

namespace {

struct Image {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  image_record record{};
  Image(int w, int h, const uint8_t* data, size_t size, int dpi) {
    const int bpr = ((w + 7) / 8 + 3) / 4 * 4;
    pixels.assign(static_cast<size_t>(bpr) * h, 0xFF);
    for (size_t k = 0; k < pixels.size() && size > 0; ++k) pixels[k] = data[k % size];
    rows.resize(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = pixels.data() + static_cast<size_t>(y) * bpr;
    record = {pixels.data(), rows.data(), w, h, bpr, 1, 1, dpi, dpi, 0};
  }
};

}  // namespace

#if defined(TARN_HANDPRINT_BLOB_TARGET)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::netengine::network_model_slot slot[1]{};
  // Huge unit counts are legal in a blob; the harness only evaluates models
  // whose work array is of a sane size.
  if (tarn::netengine::load_network_model(slot, 0, data, size) == 0 &&
      slot[0].header[tarn::netengine::kUnitCount] > (1 << 16)) {
    tarn::netengine::free_network_model(slot[0]);
  } else if (slot[0].loaded) {
    std::vector<int16_t> input(static_cast<size_t>(slot[0].header[tarn::netengine::kInputCount]), 100);
    std::vector<int16_t> work(static_cast<size_t>(slot[0].header[tarn::netengine::kUnitCount]));
    std::vector<int16_t> gather(input.size() + 1);
    int16_t out[tarn::netengine::kMaxOutputs];
    for (int mode : {0, 1})
      tarn::netengine::run_network_model(input.data(), out, slot[0], mode, work.data(), gather.data(), mode == 1);
    tarn::netengine::free_network_model(slot[0]);
  }
  return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  static const bool ready = Hand_Print_Sense_Init("") == 0;
  if (!ready) return 0;
  const int w = 1 + data[0], h = 1 + data[1];
  const int mode = data[2] & 1;
  const int dpi = 100 + (data[3] % 5) * 50;
  const int outputs = data[4];
  Image page(w, h, data + 5, size - 5, dpi);
  if (outputs & 0x80) {
    // Pages at the 16-bit cap run; wider ones are refused before any row is read.
    Image wide(32766 + (outputs & 3), 1 + (data[1] & 1), data + 5, size - 5, dpi);
    int32_t percent = 0;
    Hand_Print_Sense(wide.record, mode, &percent, nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
  }
  Image flagged(w, h, nullptr, 0, dpi), hand(w, h, nullptr, 0, dpi), machine(w, h, nullptr, 0, dpi);
  int32_t percent = 0, count = outputs >> 4;
  hand_print_region regions[16];
  Hand_Print_Sense(page.record, mode, (outputs & 1) ? &percent : nullptr, (outputs & 2) ? regions : nullptr,
                   &count, (outputs & 4) ? &flagged.record : nullptr, (outputs & 8) ? &hand.record : nullptr,
                   (outputs & 16) ? &machine.record : nullptr);
  return 0;
}
#endif
