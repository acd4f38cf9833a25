// The operations text of page_prep_kit and the message buffer it reports
// into.
//
// Each flag is found anywhere in the text by a plain, case-sensitive
// substring search, so order, separators and repetitions do not matter.
// Flags become integer attributes of the job bag. "_Do90DegreeRotation_"
// carries a number right behind it; every "_LoadSettingsFile_" is followed
// by an item in angle brackets, loaded into the job bag in text order. An
// item that cannot be used adds a warning to the message buffer and the
// call goes on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kHealthFlag = "_DoHealthAnalysis_";
// The longest item between the angle brackets of "_LoadSettingsFile_".
inline constexpr size_t kMaxSettingsItemLength = 255;
// The result for a rotation number outside 0..4.
inline constexpr int32_t kBadRotationNumber = -9;

// Appends the text whole when it fits with the buffer's terminating zero,
// else drops it whole. The buffer is never cleared.
void append_message(char* buffer, int32_t size, std::string_view text);

bool has_flag(const char* operations, const char* flag);

// The fixed job attributes and the crop and skew switches (written before
// the images are stored).
void write_job_attributes(const char* operations, int32_t two_sided);
// The remaining flags, from "output_image_color_format" to the front/back
// merge. -9 for a rotation number outside 0..4, else 0.
int32_t write_flag_attributes(const char* operations, int32_t two_sided, int32_t front_bits_per_pixel);
// Loads every "_LoadSettingsFile_" item into the job bag, with a warning in
// the message buffer for each that cannot be used.
void load_settings_items(const char* operations, char* message_buffer, int32_t message_size);
