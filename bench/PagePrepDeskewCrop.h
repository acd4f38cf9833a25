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

inline void deskew_and_crop(const image_record& page) {
  clear_attribute_store();
  put_attribute_int(kJobBag, kFrontCurrentKey, kAttributeValue, 1);
  put_attribute_int(kJobBag, "CSkwDet.PageDetection.Bool", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_deskew_edges", kAttributeValue, 1);
  put_attribute_int(kJobBag, "auto_crop", kAttributeValue, 1);
  image_record copy;
  init_image_record(&copy);
  clone_image(page, &copy);
  put_image_attribute(kFrontImageBag, kImageKey, &copy);
  if (page.bits_per_pixel == 1) put_attribute_int(kFrontImageBag, kInvertedBitonalKey, kAttributeValue, 1);
  CSkwDet::Rql_ProcessProc(kJobBag);
  CSkwCorr::Rql_ProcessProc(kJobBag);
  clear_attribute_store();
}

}  // namespace pageprep_bench
