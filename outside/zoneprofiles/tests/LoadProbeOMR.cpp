// The load probe of CvnOMR2; see ZoneProfileLoadProbe.h.
#include "ZoneProfileLoadProbe.h"
#include "tarn/ZoneRecogProfileOMR.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  ProbeZoneProfileFactory<Tarn::ZoneRecogProfileFactoryOMR>(report, L"RECOG_ZONE_OMR", L"OMR zone profile",
                                                            L"Check box");
}
