// TarnCore holds the shared classes of every class-based component. This
// file only anchors the library; the classes live in their own files.
#include "tarn/platform/Export.h"

extern "C" TARN_EXPORT const char* TarnCoreVersion() { return "1.0"; }
