// img.dll of the stand-in engine: image data with its pixel record, and the
// image work item that carries the data into a run.
//
// Image data is reference counted: ImgDataCreate gives one reference,
// ImgDataGetRamDirect one more (dropped by ImgRamUnlink), and a work item
// keeps one while it lives. Rows are padded to whole 32-bit words, as the
// engine's pixel buffers are. The size is capped so that a hostile image
// description cannot exhaust memory.
#include <cstring>
#include <limits>
#include <new>

#include "Objects.h"
#include "Script.h"
#include "tarn/platform/Export.h"
#include "tarn/recostar_standin/StandIn.h"

namespace stdapi {

struct ImgData {
  ImgRamRecord record;  // first, so that a record leads back to its data
  int32_t references;
};

}  // namespace stdapi

namespace tarn::recostar_standin {

namespace {

// The kind of work item that is built over image data in memory.
constexpr int32_t kWorkItemFromData = 4;
// At most this many bytes of pixels (a colour A3 page at 600 dpi fits).
constexpr int64_t kMaxPixelBytes = int64_t{512} << 20;
// Bits per pixel that the engine takes.
constexpr int32_t kSupportedDepths[] = {1, 8, 24, 32};

void Unlink(stdapi::ImgData* data) {
  if (data == nullptr || --data->references > 0) return;
  delete[] data->record.pixels;
  delete data;
}

class WorkItem : public ObjectBase<stdapi::IWorkItem> {
 public:
  explicit WorkItem(stdapi::ImgData* data) : ObjectBase("ImageWorkItem"), data_(data) {
    ++data_->references;
  }
  ~WorkItem() override { Unlink(data_); }

  bool Save(int32_t, int32_t, int32_t) override { return false; }
  int32_t GetInfo() override {
    return data_->record.bytesPerRow * data_->record.height;
  }
  int32_t Query(int32_t code, int32_t* value) override {
    const int32_t answer = Answer(code);
    if (value != nullptr) *value = answer;
    return answer;
  }

 private:
  int32_t Answer(int32_t code) const {
    const stdapi::ImgRamRecord& r = data_->record;
    switch (code) {
      case kQueryWidth: return r.width;
      case kQueryHeight: return r.height;
      case kQueryBitsPerPixel: return r.bitsPerPixel;
      case kQueryXResolution: return r.xResolution;
      case kQueryYResolution: return r.yResolution;
      case kQueryFlags: return r.flags;
      case kQueryColorType: return r.colorType;
      case kQueryBytesPerRow: return r.bytesPerRow;
      case kQueryPixelSum: {
        uint32_t sum = 0;
        const size_t bytes = static_cast<size_t>(r.bytesPerRow) * static_cast<size_t>(r.height);
        for (size_t i = 0; i < bytes; ++i) sum += r.pixels[i];
        return static_cast<int32_t>(sum);
      }
      default: return 0;
    }
  }

  stdapi::ImgData* data_;
};

}  // namespace

}  // namespace tarn::recostar_standin

using namespace tarn::recostar_standin;

TARN_C_EXPORT stdapi::ImgData* ImgDataCreate() {
  auto* data = new (std::nothrow) stdapi::ImgData{};
  if (data == nullptr) return nullptr;
  data->record.size = static_cast<int32_t>(sizeof(stdapi::ImgRamRecord));
  data->references = 1;
  return data;
}

TARN_C_EXPORT int32_t ImgDataUnlink(stdapi::ImgData* data, void*, void*) {
  Unlink(data);
  return 1;
}

TARN_C_EXPORT int32_t ImgDataLink(stdapi::ImgData* data, void*, void*) {
  if (data == nullptr) return 0;
  ++data->references;
  return 1;
}

TARN_C_EXPORT int32_t ImgRamUnlink(stdapi::ImgRamRecord* record) {
  if (record == nullptr || record->references <= 0) return 0;
  --record->references;
  Unlink(reinterpret_cast<stdapi::ImgData*>(record));
  return 1;
}

TARN_C_EXPORT stdapi::ImgRamRecord* ImgDataGetRamDirect(stdapi::ImgData* data) {
  if (data == nullptr || data->record.pixels == nullptr) return nullptr;
  ++data->references;
  ++data->record.references;
  return &data->record;
}

TARN_C_EXPORT int32_t ImgDataSetInfo(stdapi::ImgData* data, const stdapi::ImgInfo* info) {
  if (data == nullptr || info == nullptr || data->record.pixels != nullptr) return 0;
  if (LoadScript().FailureFor("WorkItem") != nullptr) return 0;
  bool supported = false;
  for (int32_t depth : kSupportedDepths) supported = supported || depth == info->bitsPerPixel;
  if (!supported || info->width <= 0 || info->height <= 0) return 0;
  const int64_t rowBits = int64_t{info->width} * info->bitsPerPixel;
  const int64_t bytesPerRow = (rowBits + 31) / 32 * 4;
  const int64_t total = bytesPerRow * info->height;
  if (total > kMaxPixelBytes) return 0;
  data->record.pixels = new (std::nothrow) uint8_t[static_cast<size_t>(total)]();
  if (data->record.pixels == nullptr) return 0;
  data->record.width = info->width;
  data->record.height = info->height;
  data->record.bitsPerPixel = info->bitsPerPixel;
  data->record.xResolution = info->xResolution;
  data->record.yResolution = info->yResolution;
  data->record.bytesPerRow = static_cast<int32_t>(bytesPerRow);
  return 1;
}

TARN_C_EXPORT bool ImageWorkItemLoad(int32_t, const char*, stdapi::IObject**) { return false; }

TARN_C_EXPORT bool ImageWorkItemInit(int32_t kind, stdapi::ImgData* data, stdapi::IObject** workItem) {
  if (kind != kWorkItemFromData || data == nullptr || data->record.pixels == nullptr ||
      workItem == nullptr) {
    return false;
  }
  GiveOut(workItem, new WorkItem(data));
  return true;
}
