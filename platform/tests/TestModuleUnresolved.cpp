// A library that imports a function nothing exports, so that loading it
// fails the way a library with a missing import fails.
#include "tarn/platform/Export.h"

extern "C" int TarnPlatformTestNoSuchFunction(int);

TARN_C_EXPORT int TestModuleUnresolvedCall(int value) { return TarnPlatformTestNoSuchFunction(value); }
