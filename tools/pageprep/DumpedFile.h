// The file the library's dump of an input side went to, named for the page's
// line ("input dumped to out/ScannerNameNum_gr_200.00003a.bmp"). The dump
// module (CDumpImg) stores only that a side was dumped; its file name is made
// again here by the module's own rule (DumpImage.h) from the settings in the
// store and the input's layout: the sheet number is the highest one now in
// the folder for the name's beginning, which the dump has just written. Cost:
// one listing of the dump folder per dumped side.
#pragma once

#include <string>

#include "pageprep/image_record.h"

namespace pageprep_tool {

// The native path of the side's dump file, or empty when the side was not
// dumped in the last call. `input` gives the side's layout as it arrived (its
// pixels are not read). `sheet` carries the sheet number from the front to
// the back of one call (-1 before the first side).
std::string dumped_file(bool front, const image_record& input, int32_t* sheet);

}  // namespace pageprep_tool
