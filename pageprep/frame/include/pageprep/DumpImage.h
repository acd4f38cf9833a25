// The debug image dump, first module of the pipeline (CDumpImg): when
// "CDumpImg.dump_src_images" is 1 it saves the images of a sheet exactly as
// they arrived, as bitmap files, so that a problem sheet can be replayed.
//
// File name: folder + scanner model + "_bw" / "_gr" / "_co" + "_%03d"
// (x dpi) + ".%05d" (sheet number) + "a" (front) or "b" (back) + ".bmp",
// e.g. C:\ScannerNameNum_gr_300.00007a.bmp. The sheet number is one more
// than the highest one found on the files already in the folder that share
// the name's beginning, 0 when there are none; both sides of a sheet share
// it. The folder setting is a Windows path and reaches the file system
// through the platform's path mapping.
#pragma once

#include <cstdint>
#include <string>

#include "pageprep/image_record.h"

inline constexpr int32_t kDumpTextSize = 256;

struct dump_settings {
  int32_t enabled;
  char folder[kDumpTextSize];
  char scanner_model[kDumpTextSize];
  int32_t truncate_bottom;
};

namespace CDumpImg {
int32_t Rql_ProcessProc(int32_t bag);
int32_t GetRqlEnableFromAttributeStore(int32_t bag, dump_settings* settings);
int32_t Rql_LoadSettings(int32_t image_bag, dump_settings* settings);
int32_t Rql_SaveResults(int32_t side_bag);
}  // namespace CDumpImg

int32_t dump_images(int32_t both_sides, int32_t front_is_first, dump_settings settings_a,
                    image_record* image_a, dump_settings settings_b, image_record* image_b);
// Builds the dump file name; looks the sheet number up while it is -1.
int32_t build_dump_file_name(dump_settings settings, int32_t is_front, image_record image,
                             int32_t* sheet_number, std::string* name);
// One more than the highest sheet number of the files named prefix +
// ".%05d" + side letter + ".bmp", or 0 when there are none.
int32_t next_dump_number(const std::string& prefix);
// Cuts the uniform rows at the bottom of the record (its height only; the
// pixels stay where they are). At least one row remains.
void truncate_bottom(image_record* image);
