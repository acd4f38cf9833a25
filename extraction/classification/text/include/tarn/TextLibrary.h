// The entry points of the TarnText library: registration of the text
// classifier and of the text-file representation with the project
// library's factory platforms. Unloading the library removes both.
#pragma once

#include "tarn/platform/Export.h"

TARN_C_EXPORT void InitTextLibrary();
TARN_C_EXPORT void DeinitTextLibrary();
