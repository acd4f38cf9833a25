// Anchors the platform library until its services are filled in.
#include "tarn/platform/Export.h"
