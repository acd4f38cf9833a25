// The four exported functions of the library; see PagePrepKit.h. And the
// entry point that takes its inputs over; see PagePrepKitTaking.h.
#include "pageprep/PagePrepKit.h"
#include "pageprep/PagePrepKitTaking.h"

#include <new>

#include "pageprep/AttributeStore.h"
#include "pageprep/HealthResults.h"
#include "pageprep/ImageRecord.h"
#include "pageprep/OperationsText.h"
#include "pageprep/Pipeline.h"
#include "pageprep/PrepareSheet.h"
#include "pageprep/SharedSettingKeys.h"
#include "pageprep/TextRules.h"
#include "pageprep/Timing.h"

namespace {

constexpr int32_t kBarcodesMissing = 0x1;
constexpr int32_t kImageTooSmall = 0x2;
constexpr int32_t kResolutionTooLow = 0x4;
constexpr int32_t kNoRollerData = 0x81;
constexpr int32_t kNoLines = 0x82;
constexpr int32_t kBitonalImage = 0x8100;
constexpr int32_t kLowByte = 0xFF;

// Frees what the store holds, and the working copies it has not taken
// over, on every way out of a call.
class CallScope {
 public:
  CallScope() {
    init_image_record(&front);
    init_image_record(&back);
  }
  ~CallScope() {
    if (!front_stored) free_image_record(&front);
    if (!back_stored) free_image_record(&back);
    free_attribute_store();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  image_record front;
  image_record back;
  bool front_stored = false;
  bool back_stored = false;
};

// The side's result, taken out of the store: the store's block becomes the
// caller's, with no copy of the page made at the end of the call.
int32_t take_out(int32_t image_bag, image_record* out) {
  if (out == nullptr) return kPpWrongFormat;
  image_record stored;
  init_image_record(&stored);
  const int32_t result = take_image_attribute(image_bag, kImageKey, &stored);
  if (result < 0) return result;
  if (result != kAttributeFound) return kPpWrongFormat;
  *out = stored;
  return kPpOk;
}

bool two_sided_call(const image_record* back_in) { return back_in != nullptr && back_in->rows != nullptr; }

void append_health_side(const health_results& health, bool front, bool two_sided, int32_t x_dpi,
                        char* buffer, int32_t size) {
  const char* label = !front ? "     BACK:  " : two_sided ? "     FRONT: " : "     ";
  if (health.target_found != 1) {
    append_message(buffer, size, std::string(label) + "HT not found ");
    return;
  }
  append_message(buffer, size, std::string(label) + "HT found, ");
  if (health.analysis_status != 0) {
    append_message(buffer, size, "WARNING: Analysis NOT performed because");
    if (health.analysis_status & kBarcodesMissing) append_message(buffer, size, "  could not find all barcodes");
    if (health.analysis_status & kImageTooSmall) append_message(buffer, size, "  image is too small");
    if (health.analysis_status & kResolutionTooLow) {
      append_message(buffer, size, format_c("  DPI = %3d is too small", x_dpi));
    }
  } else if (health.data_valid_status != 0) {
    const int32_t status = health.data_valid_status;
    append_message(buffer, size, "WARNING: Data INVALID because:");
    if ((status & kLowByte & kNoRollerData) == kNoRollerData) append_message(buffer, size, "  No good data for rollers");
    if ((status & kLowByte & kNoLines) == kNoLines) append_message(buffer, size, "  Could not find lines");
    if ((status & kBitonalImage) == kBitonalImage) append_message(buffer, size, "  Binary image");
  } else {
    append_message(buffer, size,
                   format_c("SCORES:  Rollers %3d ( Angle %6.2f, Dist %6.2f, Spread  %6.2f, Vert Stretch  %6.2f )"
                            "  Uniformity %3d  Clarity %3d",
                            health.rollers, health.angle_spread, health.max_line_distance,
                            health.stretch_spread, health.vertical_stretch, health.uniformity, health.clarity));
  }
}

void append_health_text(bool two_sided, int32_t x_dpi, char* buffer, int32_t size) {
  health_results health;
  if (CHealth::Rql_LoadResults(kFrontSideBag, &health) < 0) return;
  append_health_side(health, true, two_sided, x_dpi, buffer, size);
  if (!two_sided) return;
  if (CHealth::Rql_LoadResults(kBackSideBag, &health) < 0) return;
  append_health_side(health, false, two_sided, x_dpi, buffer, size);
}

// The result code of an exception that reached an entry point: no C++
// exception leaves the library.
int32_t result_of_exception() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return kPpNoMemory;
  } catch (...) {
    return kPpWrongFormat;
  }
}

// Whether the inputs of a call can be read; checked before any row is.
bool valid_inputs(const image_record* front_in, const image_record* back_in) {
  return front_in != nullptr && is_valid_image(*front_in) && (!two_sided_call(back_in) || is_valid_image(*back_in));
}

// Hands a record's blocks over to a working record and empties it.
void hand_over(image_record* from, image_record* to) {
  *to = *from;
  init_image_record(from);
}

int32_t process_sheet(const char* operations, char* message_buffer, int32_t message_size, CallScope& call,
                      const image_record& front_header, bool two_sided, image_record* front_out,
                      image_record* back_out);

}  // namespace

int32_t init_page_prep_kit(void*) {
  try {
    timing_reset_all();
    return 0;
  } catch (...) {
    return result_of_exception();
  }
}

void shutdown_page_prep_kit(void) {}

void release_page_prep_kit_image(image_record* image) {
  try {
    free_image_record(image);
  } catch (...) {
    // Nothing to report: freeing has no result.
  }
}

int32_t page_prep_kit(const char* operations, char* message_buffer, int32_t message_size,
                      const image_record* front_in, image_record* front_out, void*,
                      const image_record* back_in, image_record* back_out, void*) {
  try {
    clear_attribute_store();
    CallScope call;
    // Records from outside are checked before any row is read.
    if (!valid_inputs(front_in, back_in)) return kPpWrongFormat;
    const bool two_sided = two_sided_call(back_in);
    if (clone_image(*front_in, &call.front) != kPpOk) return kPpNoMemory;
    if (two_sided && clone_image(*back_in, &call.back) != kPpOk) return kPpNoMemory;
    return process_sheet(operations, message_buffer, message_size, call, *front_in, two_sided, front_out, back_out);
  } catch (...) {
    return result_of_exception();
  }
}

int32_t page_prep_kit_taking_inputs(const char* operations, char* message_buffer, int32_t message_size,
                                    image_record* front_in, image_record* front_out, image_record* back_in,
                                    image_record* back_out) {
  try {
    clear_attribute_store();
    // The working records own the inputs' blocks from here on, so every
    // way out frees them (or leaves them to the store, which frees them).
    CallScope call;
    const bool valid = valid_inputs(front_in, back_in);
    const bool two_sided = two_sided_call(back_in);
    image_record front_header{};
    if (front_in != nullptr) {
      front_header = *front_in;
      hand_over(front_in, &call.front);
    }
    if (back_in != nullptr) hand_over(back_in, &call.back);
    if (!valid) return kPpWrongFormat;
    return process_sheet(operations, message_buffer, message_size, call, front_header, two_sided, front_out,
                         back_out);
  } catch (...) {
    // Inputs not yet handed over are freed here, as the call promises.
    free_image_record(front_in);
    free_image_record(back_in);
    return result_of_exception();
  }
}

namespace {

// The warning a module left for a side (kSideWarningKey), if any.
void append_side_warning(int32_t side_bag, const char* label, char* buffer, int32_t size) {
  constexpr int32_t kWarningCapacity = 256;
  char warning[kWarningCapacity] = "";
  if (get_attribute_string(side_bag, kSideWarningKey, kAttributeValue, warning, kWarningCapacity) != kAttributeFound ||
      warning[0] == '\0') {
    return;
  }
  append_message(buffer, size, std::string("\n   Warning: ") + label + warning + "\n");
}

// One sheet whose working records the call scope holds (front_header: the
// front input's format).
int32_t process_sheet(const char* operations, char* message_buffer, int32_t message_size, CallScope& call,
                      const image_record& front_header, bool two_sided, image_record* front_out,
                      image_record* back_out) {
  const char* text = operations != nullptr ? operations : "";

  const sheet_side back{&call.back, &call.back_stored};
  int32_t result = prepare_sheet(text, {&call.front, &call.front_stored}, two_sided ? &back : nullptr,
                                 message_buffer, message_size);
  if (result < 0) return result;

  result = run_pipeline(two_sided);
  if (result < 0) return result;

  // Both outputs are made before either is handed over, so that a failure
  // leaves the caller's records as they were.
  image_record front_result;
  image_record back_result;
  init_image_record(&front_result);
  init_image_record(&back_result);
  int32_t copied = take_out(kFrontImageBag, &front_result);
  if (copied == kPpOk && two_sided) copied = take_out(kBackImageBag, &back_result);
  if (copied != kPpOk || front_out == nullptr || (two_sided && back_out == nullptr)) {
    free_image_record(&front_result);
    free_image_record(&back_result);
    return copied != kPpOk ? copied : kPpWrongFormat;
  }
  *front_out = front_result;
  if (two_sided) *back_out = back_result;

  if (has_flag(text, kHealthFlag)) append_health_text(two_sided, front_header.x_dpi, message_buffer, message_size);
  append_side_warning(kFrontSideBag, two_sided ? "front: " : "", message_buffer, message_size);
  if (two_sided) append_side_warning(kBackSideBag, "back: ", message_buffer, message_size);
  return 0;
}

}  // namespace
