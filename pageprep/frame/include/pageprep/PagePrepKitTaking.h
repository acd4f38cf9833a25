// An entry point beside the four exports, for programs that link the
// library's static form (the pageprep tool): one sheet processed as
// page_prep_kit processes it, with the same operations, messages, results
// and result codes, but the input records are handed over instead of
// copied. The store keeps the caller's pixel block as the side's image
// when it is laid out as the store keeps images (one malloc'ed block of
// padded rows in order, as alloc_image makes it), so a call holds one
// page fewer than page_prep_kit, which must leave its const inputs alone.
//
// The inputs' blocks must come from malloc (free_image_record frees them).
// On return front_in and back_in have no blocks (pixels and rows null,
// their other fields as given), whatever the result: the library has freed
// them or keeps them until the call's end. back_in may be null or have no
// rows (one side). Not exported from the shared library.
#pragma once

#include <cstdint>

#include "pageprep/image_record.h"

int32_t page_prep_kit_taking_inputs(const char* operations, char* message_buffer, int32_t message_size,
                                    image_record* front_in, image_record* front_out, image_record* back_in,
                                    image_record* back_out);
