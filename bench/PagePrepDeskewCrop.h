// The deskew and crop of one page as page_prep_kit runs it for
// "_DoSkewCorrectionPage_ _DoCropCorrection_": the page detection module,
// then the deskew module, on a copy of the page in the attribute store.
#pragma once

#include "pageprep/AttributeStore.h"
#include "pageprep/Deskew.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/PageDetection.h"
#include "pageprep/Pipeline.h"

namespace pageprep_bench {

// use_image: "CSkewDetect.use_image" (2 searches through the binarized
// form); width and height, when given, receive the result's size.
inline void deskew_and_crop(const image_record& page, int32_t use_image = 0, int32_t* width = nullptr,
                            int32_t* height = nullptr) {
  clear_attribute_store();
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "CSkwDet.PageDetection.Bool", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew_edges", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
  if (use_image != 0) put_attribute_int(kJobBag, "CSkewDetect.use_image", kAttributeValue, use_image);
  image_record copy;
  init_image_record(&copy);
  clone_image(page, &copy);
  put_image_attribute(kFrontImageBag, kImageKey, &copy);
  if (page.bits_per_pixel == 1) put_attribute_int(kFrontImageBag, kInvertedBitonalKey, kAttributeValue, 1);
  CSkwDet::Rql_ProcessProc(kJobBag);
  CSkwCorr::Rql_ProcessProc(kJobBag);
  image_record out;
  init_image_record(&out);
  if (width != nullptr && height != nullptr && get_image_attribute(kFrontImageBag, kImageKey, &out) == kAttributeFound) {
    *width = out.width;
    *height = out.height;
  }
  clear_attribute_store();
}

}  // namespace pageprep_bench
