// The dump file of an input side; see DumpedFile.h.
#include "DumpedFile.h"

#include "pageprep/AttributeStore.h"
#include "pageprep/DumpImage.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"

namespace pageprep_tool {

std::string dumped_file(bool front, const image_record& input, int32_t* sheet) {
  int32_t dumped = 0;
  get_attribute_int(front ? kFrontSideBag : kBackSideBag, "CDumpImg.dumped_image", kAttributeValue, &dumped);
  if (dumped != 1) return "";
  const int32_t image_bag = front ? kFrontImageBag : kBackImageBag;
  dump_settings settings{};
  CDumpImg::Rql_LoadSettings(image_bag, &settings);
  std::string name;
  if (*sheet < 0) {
    // The number after the highest one in the folder: the one just written
    // is one less.
    build_dump_file_name(settings, front ? 1 : 0, input, sheet, &name);
    *sheet = *sheet > 0 ? *sheet - 1 : 0;
  }
  build_dump_file_name(settings, front ? 1 : 0, input, sheet, &name);
  return tarn::platform::ToNativePath(tarn::platform::FromAnsi(name));
}

}  // namespace pageprep_tool
