#include "tarn/recostar/PImageWorkItem.h"

#include "tarn/recostar/EngineEntryPoints.h"
#include "tarn/recostar/EngineMessages.h"
#include "tarn/recostar/InterfacePtr.h"

namespace RecoStar {

namespace {

// The engine's kind of work item that is built over image data in memory.
constexpr int32_t kWorkItemFromData = 4;

// Query codes of the engine's work item.
constexpr int32_t kQuery8 = 8;
constexpr int32_t kQuery9 = 9;
constexpr int32_t kQuery10 = 10;

// The client's link to image data, given back however the building of a
// work item ends (a failure inside the engine may be thrown through it).
class DataLink {
 public:
  explicit DataLink(stdapi::ImgData* data) : data_(data) {}
  ~DataLink() {
    if (data_ != nullptr) ImgDataUnlink(data_);
  }
  DataLink(const DataLink&) = delete;
  DataLink& operator=(const DataLink&) = delete;
  stdapi::ImgData* get() const { return data_; }

 private:
  stdapi::ImgData* data_;
};

}  // namespace

bool PImageWorkItem::SaveToFile(int32_t a, int32_t b) {
  MethodScope scope("PImageWorkItem::SaveToFile", nullptr);
  stdapi::IWorkItem* item = WorkItem();
  if (item == nullptr) return false;
  return item->Save(a, b, 0);
}

int32_t PImageWorkItem::QueryValue(int32_t code) {
  stdapi::IWorkItem* item = WorkItem();
  if (item == nullptr) return 0;
  int32_t value = 0;
  item->Query(code, &value);
  return value;
}

int32_t PImageWorkItem::QueryInfo8() { return QueryValue(kQuery8); }
int32_t PImageWorkItem::QueryInfo9() { return QueryValue(kQuery9); }

void PImageWorkItem::QueryInfo10() {
  if (stdapi::IWorkItem* item = WorkItem()) item->Query(kQuery10, nullptr);
}

int32_t PImageWorkItem::GetInfo() {
  stdapi::IWorkItem* item = WorkItem();
  return item != nullptr ? item->GetInfo() : 0;
}

stdapi::ImgRamRecord* CreateImageWorkItem(const stdapi::ImgInfo& info, PImageWorkItem& workItem) {
  const DataLink data(ImgDataCreate());
  if (data.get() == nullptr || ImgDataSetInfo(data.get(), &info) == 0) return nullptr;
  stdapi::ImgRamRecord* record = ImgDataGetRamDirect(data.get());
  if (record == nullptr) return nullptr;
  ImgRamUnlink(record);  // the record stays in use while the data lives
  InterfacePtr item;
  if (!ImageWorkItemInit(kWorkItemFromData, data.get(), item.Out()) || !item) return nullptr;
  workItem.Attach(item.Get());  // the work item keeps the data
  return record;
}

namespace Parameter::Imaging {

PImageWorkItem ImageCreator::CreateWorkItem() {
  const stdapi::ImgInfo info{m_width, m_height, GetBitsPerPixel(), m_xResolution, m_yResolution};
  PImageWorkItem workItem;
  stdapi::ImgRamRecord* record = CreateImageWorkItem(info, workItem);
  if (record == nullptr || !workItem.IsAttached()) return PImageWorkItem();
  record->colorType = GetColorType();
  record->flags = GetImageFlags();
  if (record->pixels == nullptr || !CopyPixels(record->pixels, record->bytesPerRow)) {
    return PImageWorkItem();
  }
  return workItem;
}

}  // namespace Parameter::Imaging

}  // namespace RecoStar
