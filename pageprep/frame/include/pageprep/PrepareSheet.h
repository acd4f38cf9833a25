// prepare_sheet: lays one sheet into the attribute store as page_prep_kit
// does before it runs the pipeline, so that the entry point and the tools
// that run the pipeline themselves (to read the store before it is
// released) prepare a sheet by one piece of code.
//
// The steps, in this order: the job attributes of the operations text; the
// front side's working image as "Image" of the front image bag (and the
// back's of the back image bag), each with the input-format attributes
// chosen by the front image's depth; the flag attributes; the settings
// items, with their warnings appended to the message buffer. The first step
// that fails ends it.
//
// Cost: the store takes the working images' blocks over (no copy); the
// settings items read the files they name.
#pragma once

#include <cstdint>

#include "pageprep/ImageRecord.h"

// One side's working image. Once it is stored the store owns its blocks and
// `*stored` is true; until then its owner frees it.
struct sheet_side {
  image_record* image;
  bool* stored;
};

// `back` is null for a one-sided sheet. 0, or the negative result of the
// step that failed.
int32_t prepare_sheet(const char* operations, sheet_side front, const sheet_side* back, char* message_buffer,
                      int32_t message_size);
