// Fuzzes load_page_detect_results over a side bag filled from fuzz bytes:
// the four edge-point counts with blocks of any length (counts beyond their
// blocks, negative counts, odd sizes), a few skew and size values, then a
// load with the edge arrays, a save of what was loaded and a second load
// that must give the same counts. Input: per side a 32-bit count, a 16-bit
// block length and the block; then any number of (key byte, 8 value bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pageprep/AttributeStore.h"
#include "pageprep/PageDetectRecords.h"
#include "pageprep/page_detect_results.h"

namespace {

constexpr size_t kMaxInput = 65536;

const char* const kCountKeys[4] = {"CSkwDet.NumEdgesLeft.Int", "CSkwDet.NumEdgesRight.Int", "CSkwDet.NumEdgesTop.Int",
                                   "CSkwDet.NumEdgesBottom.Int"};
const char* const kBlockKeys[4] = {"CSkwDet.EdgesLeft.Struct", "CSkwDet.EdgesRight.Struct", "CSkwDet.EdgesTop.Struct",
                                   "CSkwDet.EdgesBottom.Struct"};
const char* const kIntKeys[] = {"CSkewDetect.Width_No_Filler.Int", "CSkwDet.RotWidth.Int", "CSkwDet.DeskewType.Int",
                                "CSkewDetect.Page_Blue.Byte", "CSkwDet.PageFoundRect.Bool", "CSkwDet.MaxIndex.Int"};
const char* const kDoubleKeys[] = {"CSkwDet.Angle.Double", "CSkwDet.ShiftX.Double", "CSkwDet.UsePageTLX.Double",
                                   "CSkwDet.ProcessedPageLMSBRY.Double"};

struct Reader {
  const uint8_t* data;
  size_t size;
  bool take(void* out, size_t n) {
    if (size < n) return false;
    std::memcpy(out, data, n);
    data += n;
    size -= n;
    return true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  clear_attribute_store();
  Reader in{data, size};
  for (int side = 0; side < 4; ++side) {
    int32_t count = 0;
    uint16_t length = 0;
    if (!in.take(&count, sizeof count) || !in.take(&length, sizeof length)) break;
    put_attribute_int(kFrontSideBag, kCountKeys[side], kAttributeValue, count);
    const size_t n = length < in.size ? length : in.size;
    put_attribute_buffer(kFrontSideBag, kBlockKeys[side], kAttributeValue, in.data, static_cast<int32_t>(n));
    in.data += n;
    in.size -= n;
  }
  uint8_t key = 0;
  uint8_t value[8];
  while (in.take(&key, 1) && in.take(value, sizeof value)) {
    if (key & 1) {
      double v;
      std::memcpy(&v, value, sizeof v);
      put_attribute_double(kFrontSideBag, kDoubleKeys[(key >> 1) % 4], kAttributeValue, v);
    } else {
      int32_t v;
      std::memcpy(&v, value, sizeof v);
      put_attribute_int(kFrontSideBag, kIntKeys[(key >> 1) % 6], kAttributeValue, v);
    }
  }
  image_record image{};
  image.width = 640;
  image.height = 480;
  page_detect_results results;
  if (load_page_detect_results(kFrontSideBag, 1, &results, image) == 0) {
    // Saving what was loaded and loading again gives the same counts.
    if (save_page_detect_results(kBackSideBag, results, 300, 200) == 0) {
      page_detect_results again;
      if (load_page_detect_results(kBackSideBag, 1, &again, image) == 0) {
        if (again.edges.left.count != results.edges.left.count || again.edges.top.count != results.edges.top.count ||
            again.edges.right.count != results.edges.right.count ||
            again.edges.bottom.count != results.edges.bottom.count) {
          __builtin_trap();
        }
        free_page_edge_lists(&again.edges);
      }
    }
  }
  free_page_edge_lists(&results.edges);
  clear_attribute_store();
  return 0;
}
