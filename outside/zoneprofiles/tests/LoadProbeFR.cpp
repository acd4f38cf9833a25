// The load probe of CvnFR2; see ZoneProfileLoadProbe.h.
#include "ZoneProfileLoadProbe.h"
#include "tarn/ZoneRecogProfileFR.h"

TARN_LOAD_PROBE(report, library) {
  (void)library;  // reached through its exports, which the probe links
  ProbeZoneProfileFactory<Tarn::ZoneRecogProfileFactoryFR>(report, L"RECOG_ZONE_OCR_FR", L"FR OCR zone profile",
                                                           L"Machine print");
}
