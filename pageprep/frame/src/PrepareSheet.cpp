// Lays a sheet into the attribute store; see PrepareSheet.h.
#include "pageprep/PrepareSheet.h"

#include "pageprep/AttributeStore.h"
#include "pageprep/OperationsText.h"
#include "pageprep/SharedSettingKeys.h"

namespace {

// The values of "input_image_color_format".
constexpr int32_t kColourInput = 1;
constexpr int32_t kGrayInput = 2;
constexpr int32_t kBitonalInput = 3;

int32_t input_format(int32_t bits_per_pixel) {
  if (bits_per_pixel == 1) return kBitonalInput;
  if (bits_per_pixel == 8) return kGrayInput;
  return kColourInput;
}

// Stores a working record as "Image" of an image bag, with the format
// attributes chosen by the front image's depth.
int32_t store_side_image(int32_t image_bag, sheet_side side, int32_t front_bits) {
  const int32_t result = put_image_attribute(image_bag, kImageKey, side.image);
  if (result < 0) return result;
  *side.stored = true;
  if (front_bits == 1) put_attribute_int(image_bag, kInvertedBitonalKey, kAttributeValue, 1);
  put_attribute_int(image_bag, kInputFormatKey, kAttributeValue, input_format(front_bits));
  return kPpOk;
}

}  // namespace

int32_t prepare_sheet(const char* operations, sheet_side front, const sheet_side* back, char* message_buffer,
                      int32_t message_size) {
  const bool two_sided = back != nullptr;
  const int32_t front_bits = front.image->bits_per_pixel;
  write_job_attributes(operations, two_sided);
  int32_t result = store_side_image(kFrontImageBag, front, front_bits);
  if (result < 0) return result;
  if (two_sided) {
    result = store_side_image(kBackImageBag, *back, front_bits);
    if (result < 0) return result;
  }
  result = write_flag_attributes(operations, two_sided, front_bits);
  if (result < 0) return result;
  load_settings_items(operations, message_buffer, message_size);
  return kPpOk;
}
