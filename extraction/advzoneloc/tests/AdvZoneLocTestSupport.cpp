// Helpers of the zone locator's tests (see AdvZoneLocTestSupport.h).
#include "AdvZoneLocTestSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/XDocument.h"
#include "tarn/testing/Pages.h"

#include "tarn/AdvZoneLocFactory.h"
#include "tarn/ImageCleanupProfile.h"
#include "tarn/ImageCleanupProfiles.h"
#include "tarn/ImagePreprocessing.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/RecogProfiles.h"
#include "tarn/StreamHelper.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TestPlugins.h"

namespace advzoneloc_test {

using namespace Tarn;

// Each writer appends one field to out_ and returns the object, so a hand-made stream reads as one
// chain in field order, such as L(1).W(L"Amount").B(true). Bytes() then gives everything written
// so far.
StreamWriter& StreamWriter::L(int32_t value) {
  StreamHelper::WriteLong(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::S(int16_t value) {
  StreamHelper::WriteShort(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::D(double value) {
  StreamHelper::WriteDouble(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::B(bool value) {
  StreamHelper::WriteBool(&out_, value);
  return *this;
}
StreamWriter& StreamWriter::W(const std::wstring& value) {
  StreamHelper::WriteString(&out_, value);
  return *this;
}

// Takes over the reference that Create returns, without adding another; the destructor gives that
// one back. A pointer taken from here must not be used after the object has gone unless its user
// holds a reference of its own.
ProjectRef::ProjectRef() : project(Project::Create()) {}
ProjectRef::~ProjectRef() { project->Release(); }

LocatorRef::LocatorRef() : locator(AdvZoneLoc::Create()) {}
LocatorRef::~LocatorRef() { locator->Release(); }

// The profile registry is a singleton, so what is added here stays until the destructor takes it
// out. The object must therefore outlive the code that needs these factories.
Registrations::Registrations() {
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryFR::Create());
  ZoneRecogProfileRegistry::GetInstance().AddFactory(ZoneRecogProfileFactoryOMR::Create());
  Tarn::testing::RegisterTestProfiles();
  Tarn::testing::RegisterTestInvert();
  RegisterAdvZoneLoc();
}

// The locator goes first and the zone profile factories last, the opposite of the constructor's
// groups. The two factories are removed by class name, since no pointer to them was kept.
Registrations::~Registrations() {
  UnregisterAdvZoneLoc();
  Tarn::testing::UnregisterTestInvert();
  Tarn::testing::UnregisterTestProfiles();
  ZoneRecogProfileRegistry::GetInstance().RemoveFactory(ZoneRecogProfileFR::kClassname);
  ZoneRecogProfileRegistry::GetInstance().RemoveFactory(ZoneRecogProfileOMR::kClassname);
}

// Gives the zone a default rectangle on page 0 that callers may overwrite. The answered pointer is
// borrowed: it carries no reference for the caller and must not be released.
AdvZoneLocZone* AddZone(AdvZoneLoc* locator, const std::wstring& name, int32_t recogProfileId) {
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  zone->SetId(locator->GetZones()->GetNextId(true));
  zone->SetName(name);
  zone->SetRecogProfileId(recogProfileId);
  zone->SetPageNr(0);
  // The left edge moves with the id, so that zones added in a row differ: id 0 starts at 10, id 1
  // at 11.
  zone->SetLeft(10.0 + zone->GetId());
  zone->SetTop(20.5);
  zone->SetWidth(30.25);
  zone->SetHeight(5.0);
  locator->GetZones()->AppendItem(zone);
  // Gives back the reference from Create. From here on the zone lives by the locator's list, which
  // is why it can still be answered.
  zone->Release();
  return zone;
}

// Lets AddZone make and append the zone, then replaces its default page and rectangle. The zone is
// already in the list by then, so the setters act on the listed object.
AdvZoneLocZone* Zone(AdvZoneLoc* locator, const std::wstring& name, int32_t recogProfileId, int32_t page, double left,
                     double top, double width, double height) {
  AdvZoneLocZone* zone = AddZone(locator, name, recogProfileId);
  zone->SetPageNr(page);
  zone->SetLeft(left);
  zone->SetTop(top);
  zone->SetWidth(width);
  zone->SetHeight(height);
  return zone;
}

// Expects a locator with empty lists: the mappings below name zones, sub-fields and the anchor by
// the literal ids 0 and 1, which fit only if numbering starts afresh.
void FillDefinition(AdvZoneLoc* locator, int32_t omrId, int32_t cleanupId) {
  AdvZoneLocZone* amount = AddZone(locator, L"Amount", -2);
  amount->SetCleanupProfileId(cleanupId);
  amount->SetRotation(1);
  amount->SetABFRight(true);
  amount->SetResultStringChecked(L"yes");
  AdvZoneLocBlankoutRegion* region = AdvZoneLocBlankoutRegion::Create();
  region->SetLeft(1.5);
  region->SetTop(2.5);
  region->SetWidth(3.5);
  region->SetHeight(4.5);
  amount->GetBlankoutRegions()->AppendItem(region);
  region->Release();
  AdvZoneLocZone* box = AddZone(locator, L"Box", omrId);
  box->SetUsePDFTextIfAvailable(false);
  box->SetValidAnchorCount(2);

  const wchar_t* names[] = {L"Total", L"Check"};
  for (const wchar_t* name : names) {
    AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
    subfield->SetId(locator->GetSubfields()->GetNextId(true));
    subfield->SetName(name);
    subfield->SetDelimiter(L";");
    locator->GetSubfields()->AppendItem(subfield);
    subfield->Release();
  }
  // One counter serves as both ids, so zone 0 "Amount" goes to sub-field 0 "Total" and zone 1
  // "Box" to sub-field 1 "Check". A zone or sub-field added earlier, or in another order, would
  // change these pairs.
  for (int32_t i = 0; i < 2; ++i) {
    AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
    mapping->SetZoneId(i);
    mapping->SetSubfieldId(i);
    locator->GetMappings()->AppendItem(mapping);
    mapping->Release();
  }
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetId(locator->GetAnchorZones()->GetNextId(true));
  anchor->SetName(L"Logo");
  anchor->SetAnchorType(AZLAT_Text);
  anchor->SetKeyword(L"Invoice");
  anchor->SetCleanupProfileId(cleanupId);
  anchor->SetLeft(5.0);
  anchor->SetTop(6.0);
  anchor->SetReferencePointType(AZLRP_Both);
  anchor->UpdateRefs(9.0, 16.0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor);
  anchor->Release();
  AdvZoneLocAnchorMapping* anchorMapping = AdvZoneLocAnchorMapping::Create();
  anchorMapping->SetZoneId(0);
  anchorMapping->SetAnchorZoneId(0);
  locator->GetAnchorMappings()->AppendItem(anchorMapping);
  anchorMapping->Release();
}

// The profile is created with -1 and gets its real id from the project's list before it is
// appended. Reading the id after Release relies on the list keeping the profile alive.
int32_t AddFrProfile(Project* project, const std::wstring& name, bool numeric) {
  RecogProfiles* profiles = project->GetRecogProfiles();
  ZoneRecogProfileFR* profile = ZoneRecogProfileFR::Create(-1);
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  profile->SetNumeric(numeric);
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

int32_t AddOmrProfile(Project* project, const std::wstring& name, int32_t minMarked) {
  RecogProfiles* profiles = project->GetRecogProfiles();
  ZoneRecogProfileOMR* profile = ZoneRecogProfileOMR::Create(-1);
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  profile->SetMinDensityForMarkedBox(minMarked);
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

int32_t AddCleanupProfile(Project* project, const std::wstring& name, bool inverted) {
  ImageCleanupProfiles* profiles = project->GetImageCleanupProfiles();
  ImageCleanupProfile* profile = ImageCleanupProfile::Create();
  profile->SetId(profiles->GetNextId(true));
  profile->SetName(name);
  if (inverted) profile->GetImagePreprocessing()->AddPrepMethod(Tarn::testing::TestInvert::Create());
  profiles->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

std::string SaveBytes(AdvZoneLoc* locator) {
  std::ostringstream out;
  locator->Save(&out);
  return out.str();
}

std::wstring SystemPath(const std::string& native) { return tarn::platform::FromNativePath(native); }

}  // namespace advzoneloc_test

// Synthetic pages and projects ------------------------------------------------------------

namespace advzoneloc_test {
namespace {

// The cast cuts off the fraction, so adding 0.5 first rounds to the nearest pixel, but only for
// lengths not below zero. At 100 dpi, 8 mm is 31.496 pixels and gives 31.
int32_t Px(double mm, float dpi) { return int32_t(mm / 25.4 * dpi + 0.5); }

}  // namespace

// Lays everything out in millimetres and converts each edge with Px, so the same form can be made
// at another resolution. The sequence has a fixed seed, so equal arguments give the same page on
// every call.
void MakeFormPage(Tarn::Image* page, double widthMM, double heightMM, float dpi) {
  using tarn::testing::FillRect;
  tarn::testing::MakeBlankPage(page, tarn::testing::PageKind::kBitonal, uint32_t(Px(widthMM, dpi)),
                               uint32_t(Px(heightMM, dpi)), dpi, dpi);
  const int32_t w = int32_t(page->GetImageWidth()), h = int32_t(page->GetImageHeight());
  // At least 2 pixels, so that rules stay visible at low resolution: 0.3 mm at 100 dpi rounds to 1
  // and is raised to 2, while at 300 dpi it gives 4.
  const int32_t line = std::max(2, Px(0.3, dpi));
  // Frame.
  FillRect(page, Px(8, dpi), Px(8, dpi), w - 2 * Px(8, dpi), line, 1);
  FillRect(page, Px(8, dpi), h - Px(8, dpi), w - 2 * Px(8, dpi), line, 1);
  FillRect(page, Px(8, dpi), Px(8, dpi), line, h - 2 * Px(8, dpi), 1);
  FillRect(page, w - Px(8, dpi), Px(8, dpi), line, h - 2 * Px(8, dpi), 1);
  // Rows of "words" and ruled boxes, placed by a fixed pseudo-random sequence.
  uint32_t state = 12345;
  // A linear congruential generator whose unsigned overflow wraps by definition. It draws from the
  // upper 16 bits because the low bits of such a generator repeat quickly. Each call advances the
  // shared state, so adding, dropping or reordering a call changes everything drawn after it.
  auto next = [&](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  // A row is drawn only if its 6 mm end more than 12 mm above the page's lower edge. On a 70 mm
  // page, y runs from 14 to 51.5, which makes six rows.
  for (double y = 14; y + 6 < heightMM - 12; y += 7.5) {
    double x = 14 + double(next(8));
    // Drawn once per row, so a row holds either boxes throughout or words throughout; about one
    // row in five has boxes.
    const bool box = next(5) == 0;
    while (x < widthMM - 24) {
      const double wordMM = 3 + double(next(18));
      if (box) {
        const int32_t bl = Px(x, dpi), bt = Px(y, dpi), bw = Px(wordMM + 6, dpi), bh = Px(6, dpi);
        FillRect(page, bl, bt, bw, line, 1);
        // The right side starts at bl + bw, just outside the box width, so the bottom rule is one
        // line longer to fill the corner between them.
        FillRect(page, bl, bt + bh, bw + line, line, 1);
        FillRect(page, bl, bt, line, bh, 1);
        FillRect(page, bl + bw, bt, line, bh, 1);
        // The box is wordMM + 6 wide, which leaves a gap of 4 mm before the next one.
        x += wordMM + 10;
        continue;
      }
      // A word: letters of varying height and width.
      for (double lx = x; lx < x + wordMM; lx += 1.3 + double(next(5)) * 0.25) {
        // Heights are 2.0, 2.7 or 3.4 mm, and the top is set from y + 3.5, so the letters of a row
        // share a baseline. The height is drawn in its own statement, so the sequence doesn't
        // depend on the order in which call arguments are evaluated.
        const double lh = 2.0 + double(next(3)) * 0.7;
        FillRect(page, Px(lx, dpi), Px(y + 3.5 - lh, dpi), Px(1.0 + double(next(3)) * 0.2, dpi), Px(lh, dpi), 1);
      }
      x += wordMM + 2.5 + double(next(4));
    }
  }
}

// Takes and gives pixel coordinates, not rounded; only the shift is in millimetres. It turns first
// and shifts afterwards, and must stay the exact forward form of the inverse in TransformPage.
// With 90 degrees and no shift, a point 10 pixels right of the centre lands 10 pixels above it.
void PageTransform::MapPoint(const Tarn::Image* source, double x, double y, double* outX, double* outY) const {
  const double cx = source->GetImageWidth() / 2.0, cy = source->GetImageHeight() / 2.0;
  const double a = degrees * 3.14159265358979323846 / 180.0;
  // Counter-clockwise on the screen (y grows downwards).
  const double rx = std::cos(a) * (x - cx) + std::sin(a) * (y - cy);
  const double ry = -std::sin(a) * (x - cx) + std::cos(a) * (y - cy);
  *outX = rx + cx + dxMM / 25.4 * source->GetXResolution();
  *outY = ry + cy + dyMM / 25.4 * source->GetYResolution();
}

// Walks the target's pixels and fetches the source pixel for each, so that turning leaves no
// holes. The target gets the source's size and resolution, and what is moved off the page is lost.
// The two must be different images, because the target is made blank before the source is read.
// The source must be bitonal.
void TransformPage(const Tarn::Image* source, Tarn::Image* target, const PageTransform& t) {
  const int32_t w = int32_t(source->GetImageWidth()), h = int32_t(source->GetImageHeight());
  tarn::testing::MakeBlankPage(target, tarn::testing::PageKind::kBitonal, uint32_t(w), uint32_t(h),
                               source->GetXResolution(), source->GetYResolution());
  const double cx = w / 2.0, cy = h / 2.0;
  const double a = t.degrees * 3.14159265358979323846 / 180.0;
  const double sx = t.dxMM / 25.4 * source->GetXResolution(), sy = t.dyMM / 25.4 * source->GetYResolution();
  for (int32_t y = 0; y < h; ++y) {
    unsigned char* row = target->GetRow(uint32_t(y));
    for (int32_t x = 0; x < w; ++x) {
      // The inverse map: the source point that lands on the pixel centre.
      const double qx = x + 0.5 - cx - sx, qy = y + 0.5 - cy - sy;
      // The shift was applied last, so it is taken off first; the sines then have the opposite
      // signs to MapPoint, which turns the point back.
      const double px = std::cos(a) * qx - std::sin(a) * qy + cx, py = std::sin(a) * qx + std::cos(a) * qy + cy;
      // Floor, not a plain cast: -0.3 must become -1 and be skipped, whereas a cast would make it
      // 0 and repeat the edge pixels.
      const int32_t ix = int32_t(std::floor(px)), iy = int32_t(std::floor(py));
      if (ix < 0 || iy < 0 || ix >= w || iy >= h) continue;
      // Eight pixels share a byte, the leftmost in the highest bit: x = 10 is byte 1, mask 0x20.
      // Bits are only ever set, which relies on the target starting blank.
      if ((source->GetRow(uint32_t(iy))[ix >> 3] >> (7 - (ix & 7))) & 1) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
    }
  }
  // Speckles are put on after the transform, at places fixed by the seed and the page size. A
  // place may repeat or already be black, so the number of pixels changed can be lower than
  // t.speckles.
  uint32_t state = 777;
  for (int i = 0; i < t.speckles; ++i) {
    state = state * 1103515245u + 12345u;
    const int32_t x = int32_t((state >> 8) % uint32_t(w));
    state = state * 1103515245u + 12345u;
    const int32_t y = int32_t((state >> 8) % uint32_t(h));
    target->SetPixel(x, y, 1);
  }
}

// The class path is appended to "Samples" as it stands, so a non-empty one must begin with a
// backslash. The caller must release the project; the sample files stay on disk after that.
Tarn::Project* MakeProjectWithReference(const std::wstring& folder, const std::vector<Tarn::Image*>& pages,
                                        const std::wstring& classPath) {
  Tarn::Project* project = Tarn::Project::Create();
  project->SetProjectPath(folder);
  project->SetRootClass(Tarn::ClassNode::Create(0, L"Root", project));
  const std::wstring samples = folder + L"\\Samples" + classPath;
  std::filesystem::create_directories(tarn::platform::ToNativePath(samples));
  Tarn::XDocument* reference = Tarn::XDocument::Create();
  for (size_t i = 0; i < pages.size(); ++i) {
    const std::wstring path = samples + L"\\Page" + std::to_wstring(i) + L".tif";
    // The page is written before its path is added, so that the file exists when the reference
    // document is given it.
    pages[i]->Save(path);
    reference->GetCDocument()->AddImageFile(path);
  }
  reference->Save(samples + L"\\Sample0.xdc");
  reference->Release();
  return project;
}

// The pages follow the order of the vector, and an empty vector gives a document without added
// pages. The caller owns the reference from Create and must release it.
Tarn::XDocument* MakeDocument(const std::vector<Tarn::Image*>& pages) {
  Tarn::XDocument* document = Tarn::XDocument::Create();
  for (Tarn::Image* page : pages) document->GetCDocument()->AddPage()->SetImage(page);
  return document;
}

// Builds a run for a single page and calls its PrepareZone directly, so one zone can be tested
// without locating a whole document. The default PageRegistration stands for an unregistered page.
Tarn::PreparedZone PrepareOnPage(Tarn::AdvZoneLoc* locator, Tarn::AdvZoneLocZone* zone, Tarn::Image* page,
                                 Tarn::Image* zoneImage, Tarn::TestOptions options, Tarn::XDocZone* stored,
                                 Tarn::SLocalRegInfo* entry, Tarn::XDocument* document) {
  Tarn::RunShape shape;
  shape.documentPageCount = 1;
  Tarn::RunDocuments documents;
  documents.document = document;
  Tarn::AdvZoneLocRun run(*locator, shape, documents, options, false);
  Tarn::ZonePage onPage;
  // Reference page, document page and slot are all 0, the only index that fits the page count of 1
  // given above.
  onPage.referencePage = onPage.documentPage = onPage.slot = 0;
  onPage.image = page;
  onPage.stored = stored;
  Tarn::MatchResult* match = nullptr;
  Tarn::PreparedZone out;
  run.PrepareZone(zone, onPage, Tarn::PageRegistration{}, zoneImage, &match, out, entry);
  return out;
}

}  // namespace advzoneloc_test
