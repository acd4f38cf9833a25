// The client class of the engine's image work item (the pixels of one run),
// and the abstract image source whose CreateWorkItem copies an image into a
// new work item through the entry points of "img.dll".
//
// CreateWorkItem: the engine makes image data with the source's size, bits
// per pixel and resolutions, hands out the data's pixel record, into which the
// source writes its colour type and flags and then copies its rows (the row
// length is the engine's), and wraps the data in a work item that keeps it.
// The pixels are copied once; later changes to the source do not reach the
// engine. Cost: one pass over the pixels.
#pragma once

#include <cstdint>

#include "tarn/recostar/PObject.h"

namespace RecoStar {

class PImageWorkItem : public PObject {
  RECOSTAR_ENGINE_TYPE("ImageWorkItem")

 public:
  PImageWorkItem() = default;
  PImageWorkItem(const PImageWorkItem& other) = default;
  PImageWorkItem& operator=(const PImageWorkItem& other) = default;
  explicit PImageWorkItem(stdapi::IObject* object) { Attach(object); }

  virtual bool SaveToFile(int32_t a, int32_t b);
  virtual int32_t QueryInfo8();
  virtual int32_t QueryInfo9();
  virtual void QueryInfo10();
  virtual int32_t GetInfo();

 private:
  int32_t QueryValue(int32_t code);
  stdapi::IWorkItem* WorkItem() const { return As<stdapi::IWorkItem>(stdapi::kKindWorkItem); }
};

// The engine data of a new image work item: the pixel record of the data, or
// null when the engine refused a step (the data is then released). On success
// `workItem` holds the new work item, which keeps the data.
stdapi::ImgRamRecord* CreateImageWorkItem(const stdapi::ImgInfo& info, PImageWorkItem& workItem);

namespace Parameter::Imaging {

class ImageCreator {
 public:
  // An empty work item when the engine refuses the image or CopyPixels fails.
  PImageWorkItem CreateWorkItem();

  virtual int32_t GetBitsPerPixel() = 0;
  virtual bool CopyPixels(unsigned char* buffer, int32_t bytesPerRow) = 0;
  virtual int32_t GetImageFlags() = 0;
  virtual int32_t GetColorType() = 0;

 protected:
  ImageCreator() = default;
  ~ImageCreator() = default;

  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_xResolution = 0;
  int32_t m_yResolution = 0;
};

}  // namespace Parameter::Imaging

}  // namespace RecoStar
