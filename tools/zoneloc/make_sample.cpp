// zoneloc_sample: writes the zone locator's sample project into FOLDER, for
// the README's commands and the tool's test:
//   FOLDER/project/        a project with one class (the root) whose locator
//                          "Form" reads a small order form
//   FOLDER/project/Samples/Sample0.xdc and Page0.tif   the reference sample
//   FOLDER/filled.tif      a filled copy, scanned 3 mm right, 2 mm down and
//                          turned by 0.4 degrees, with the "Yes" box marked
//   FOLDER/filled.xdc      that scan with a "PDFTEXT" layer holding the
//                          words the form was filled with
// The form (A5 at 200 dpi): a frame, lines of word-like blocks, a name box,
// a date box, two check boxes and a solid black square in the top-left
// corner. The locator registers by layout; the name and date zones take the
// PDF text (OCR profile "FR Text"), the name zone is also anchored on the
// black square; the two boxes form the group "Choice" read with the OMR
// profile (texts "Y", "N" and "" for an empty box); "Remarks" is a sub-field
// no zone fills. Everything is drawn by fixed rules: the same files come out
// on every run.
//
//   zoneloc_sample FOLDER [--overwrite]
//
// FOLDER is made when missing; a sample already in it (its project folder
// or one of the two scans) is replaced only with --overwrite.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/ClassNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/Project.h"
#include "tarn/RecogProfiles.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecogProfileFR.h"
#include "tarn/ZoneRecogProfileOMR.h"
#include "tarn/platform/Path.h"
#include "tarn/platform/Text.h"
#include "tarn/tools/CommandLine.h"
#include "tarn/tools/FailureText.h"
#include "tarn/tools/FileProblems.h"

namespace {

using namespace Tarn;

constexpr float kDpi = 200;
constexpr double kWidthMM = 148, kHeightMM = 210;

const tarn::tools::Tool kTool = {
    "zoneloc_sample",
    "usage: zoneloc_sample FOLDER [--overwrite]\n"
    "\n"
    "Writes the zone locator's sample project into FOLDER (made when missing):\n"
    "FOLDER/project/ with the locator \"Form\" of an order form, and a filled scan\n"
    "of the form as FOLDER/filled.tif and FOLDER/filled.xdc.\n"
    "\n"
    "  --overwrite  replace a sample that is already in FOLDER\n"
    "  -h, --help   this text\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong command line.\n"};

// The sample's parts that a run writes, below FOLDER.
constexpr const char* kSampleParts[] = {"project", "filled.tif", "filled.xdc"};

int32_t Px(double mm) { return int32_t(std::lround(mm / 25.4 * kDpi)); }

void Fill(Image* page, int32_t left, int32_t top, int32_t width, int32_t height, int32_t value) {
  for (int32_t y = top; y < top + height; ++y)
    for (int32_t x = left; x < left + width; ++x)
      if (x >= 0 && y >= 0 && x < int32_t(page->GetImageWidth()) && y < int32_t(page->GetImageHeight()))
        page->SetPixel(x, y, value);
}

void Frame(Image* page, double l, double t, double w, double h) {
  const int32_t line = 3;
  Fill(page, Px(l), Px(t), Px(w), line, 1);
  Fill(page, Px(l), Px(t + h) - line, Px(w), line, 1);
  Fill(page, Px(l), Px(t), line, Px(h), 1);
  Fill(page, Px(l + w) - line, Px(t), line, Px(h), 1);
}

// A line of word-like blocks from x to the right margin.
void Words(Image* page, double x, double y, double right, uint32_t& state) {
  auto next = [&](uint32_t range) {
    state = state * 1103515245u + 12345u;
    return (state >> 16) % range;
  };
  while (x < right) {
    const double word = 4 + double(next(14));
    for (double lx = x; lx < std::min(x + word, right); lx += 1.4 + double(next(4)) * 0.25) {
      const double lh = 1.8 + double(next(3)) * 0.6;
      Fill(page, Px(lx), Px(y + 3 - lh), Px(0.9), Px(lh), 1);
    }
    x += word + 2.5 + double(next(3));
  }
}

void MakeReference(Image* page) {
  page->CreateBinaryImage(uint32_t(Px(kWidthMM)), uint32_t(Px(kHeightMM)), kDpi, kDpi);
  Frame(page, 8, 8, kWidthMM - 16, kHeightMM - 16);
  Fill(page, Px(14), Px(14), Px(8), Px(8), 1);  // the anchor square
  uint32_t state = 2024;
  Words(page, 28, 15, 120, state);  // heading
  for (double y = 32; y < 62; y += 6) Words(page, 14, y, 134, state);
  Frame(page, 14, 70, 90, 12);      // name box
  Words(page, 14, 64, 40, state);   // its label
  Frame(page, 110, 70, 24, 12);     // date box
  Words(page, 110, 64, 126, state);
  for (int i = 0; i < 2; ++i) {     // check boxes with their labels
    Frame(page, 20 + 40 * i, 92, 6, 6);
    Words(page, 29 + 40 * i, 93, 45 + 40 * i, state);
  }
  for (double y = 110; y < 196; y += 6) Words(page, 14, y, 134, state);
}

// `target` becomes `source` turned by `degrees` about the page centre and
// moved by (dx, dy) mm.
void Scan(const Image* source, Image* target, double dx, double dy, double degrees) {
  const int32_t w = int32_t(source->GetImageWidth()), h = int32_t(source->GetImageHeight());
  target->CreateBinaryImage(uint32_t(w), uint32_t(h), kDpi, kDpi);
  const double a = degrees * 3.14159265358979323846 / 180.0, cx = w / 2.0, cy = h / 2.0;
  const double sx = dx / 25.4 * kDpi, sy = dy / 25.4 * kDpi;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const double qx = x + 0.5 - cx - sx, qy = y + 0.5 - cy - sy;
      const int32_t px = int32_t(std::floor(std::cos(a) * qx - std::sin(a) * qy + cx));
      const int32_t py = int32_t(std::floor(std::sin(a) * qx + std::cos(a) * qy + cy));
      if (px >= 0 && py >= 0 && px < w && py < h && source->GetPixel(px, py)) target->SetPixel(x, y, 1);
    }
}

AdvZoneLocZone* AddZone(AdvZoneLoc* locator, const std::wstring& name, int32_t profile, double l, double t, double w,
                        double h) {
  AdvZoneLocZone* zone = AdvZoneLocZone::Create();
  zone->SetId(locator->GetZones()->GetNextId(true));
  zone->SetName(name);
  zone->SetRecogProfileId(profile);
  zone->SetPageNr(0);
  zone->SetLeft(l);
  zone->SetTop(t);
  zone->SetWidth(w);
  zone->SetHeight(h);
  locator->GetZones()->AppendItem(zone);
  zone->Release();
  return zone;
}

void Map(AdvZoneLoc* locator, AdvZoneLocZone* zone, const std::wstring& subfield) {
  AdvZoneLocSubfield* s = AdvZoneLocSubfield::Create();
  s->SetId(locator->GetSubfields()->GetNextId(true));
  s->SetName(subfield);
  locator->GetSubfields()->AppendItem(s);
  s->Release();
  if (zone == nullptr) return;
  AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
  mapping->SetZoneId(zone->GetId());
  mapping->SetSubfieldId(s->GetId());
  locator->GetMappings()->AppendItem(mapping);
  mapping->Release();
}

template <typename P>
int32_t AddProfile(Project* project, P* profile, const std::wstring& name) {
  profile->SetId(project->GetRecogProfiles()->GetNextId(true));
  profile->SetName(name);
  project->GetRecogProfiles()->AppendItem(profile);
  profile->Release();
  return profile->GetId();
}

void MakeProject(const std::wstring& folder, Image* reference) {
  Project* project = Project::Create();
  struct Give {
    Project* p;
    ~Give() { p->Release(); }
  } give{project};
  project->SetProjectPath(folder);
  project->SetRootClass(ClassNode::Create(0, L"Root", project));
  const std::wstring samples = folder + L"\\Samples";
  std::filesystem::create_directories(tarn::platform::ToNativePath(samples));
  reference->Save(samples + L"\\Page0.tif", IFF_TIFF);
  XDocument* sample = XDocument::Create();
  sample->GetCDocument()->AddImageFile(samples + L"\\Page0.tif");
  sample->Save(samples + L"\\Sample0.xdc");
  sample->Release();

  const int32_t text = AddProfile(project, ZoneRecogProfileFR::Create(-1), L"FR Text");
  const int32_t boxes = AddProfile(project, ZoneRecogProfileOMR::Create(0), L"Check boxes");
  LocatorDef* def = LocatorDef::Create(L"Form");
  AdvZoneLoc* locator = AdvZoneLoc::Create();
  locator->SetProject(project);
  locator->SetLocatorDef(def);
  locator->SetRegModes(1);
  locator->SetRegLocalImage(false);
  AdvZoneLocZone* name = AddZone(locator, L"Name", text, 14, 70, 90, 12);
  name->SetUsePDFTextIfAvailable(true);
  AdvZoneLocZone* date = AddZone(locator, L"Date", text, 110, 70, 24, 12);
  date->SetUsePDFTextIfAvailable(true);
  AdvZoneLocZone* choice = AddZone(locator, L"Choice", boxes, 18, 90, 50, 10);
  choice->SetGroupId(choice->GetId());
  const wchar_t* marks[] = {L"Y", L"N"};
  for (int i = 0; i < 2; ++i) {
    AdvZoneLocZone* box = AddZone(locator, i ? L"No" : L"Yes", boxes, 21 + 40 * i, 93, 4, 4);
    box->SetGroupId(choice->GetId());
    box->SetOverrideResultStrings(true);
    box->SetResultStringChecked(marks[i]);
    box->SetResultStringUnchecked(L"");
  }
  Map(locator, name, L"Name");
  Map(locator, date, L"Date");
  Map(locator, choice, L"Choice");
  Map(locator, nullptr, L"Remarks");
  // The anchor: the black square, searched in a 30 mm area.
  AdvZoneLocAnchorZone* anchor = AdvZoneLocAnchorZone::Create();
  anchor->SetId(0);
  anchor->SetName(L"Square");
  anchor->SetPage(0);
  anchor->SetAnchorType(AZLAT_SolidBlackBox);
  anchor->SetLeft(8);
  anchor->SetTop(8);
  anchor->SetWidth(30);
  anchor->SetHeight(30);
  anchor->SetAnchorLeft(6);
  anchor->SetAnchorTop(6);
  anchor->SetAnchorWidth(8);
  anchor->SetAnchorHeight(8);
  anchor->SetThreshold(0.9);
  anchor->SetReferencePointType(AZLRP_None);
  anchor->UpdateRefs(0, 0);
  anchor->ResetInvalid();
  locator->GetAnchorZones()->AppendItem(anchor);
  anchor->Release();
  AdvZoneLocAnchorMapping* anchorMapping = AdvZoneLocAnchorMapping::Create();
  anchorMapping->SetZoneId(name->GetId());
  anchorMapping->SetAnchorZoneId(0);
  locator->GetAnchorMappings()->AppendItem(anchorMapping);
  anchorMapping->Release();
  locator->SetupLocatorDef(def);
  def->SetLocatorMethod(locator, L"AdvZone");
  locator->Release();
  project->GetRootClass()->AddLocator(def);
  project->Save(folder);
}

void AddWord(XDocPage* page, const std::wstring& text, double l, double t, double w, int32_t line) {
  XDocWord* word = XDocWord::Create();
  word->SetText(text);
  word->SetLeft(Px(l));
  word->SetTop(Px(t));
  word->SetWidth(Px(w));
  word->SetHeight(Px(4));
  word->SetTextLineIndex(line);
  page->AddNewWord(word);
  word->Release();
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto answered = tarn::tools::StandardOptions(kTool, argc, argv)) return *answered;
  bool overwrite = false;
  std::string target;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--overwrite") overwrite = true;
    else if (argument.size() > 1 && argument[0] == '-') return tarn::tools::UsageError(kTool, "unknown option " + argument);
    else if (!target.empty()) return tarn::tools::UsageError(kTool, "one FOLDER only, not also " + argument);
    else target = argument;
  }
  if (target.empty()) return tarn::tools::UsageError(kTool, "FOLDER is missing");
  for (const char* part : kSampleParts) {
    const std::string problem = tarn::tools::ExistingResult(target + "/" + part, overwrite);
    if (!problem.empty()) return tarn::tools::Fail(kTool, problem);
  }
  if (const std::string problem = tarn::tools::MakeFolder(target + "/project"); !problem.empty())
    return tarn::tools::Fail(kTool, problem);
  try {
    const std::filesystem::path out = target;
    const std::wstring folder = tarn::platform::FromNativePath(out.string());
    Image* reference = Image::Create();
    Image* filled = Image::Create();
    Image* scan = Image::Create();
    MakeReference(reference);
    MakeProject(folder + L"\\project", reference);
    *filled = *reference;
    Fill(filled, Px(21), Px(93), Px(4), Px(4), 1);  // "Yes" marked
    Scan(filled, scan, 3, 2, 0.4);
    scan->Save(folder + L"\\filled.tif", IFF_TIFF);
    XDocument* document = XDocument::Create();
    document->GetCDocument()->AddImageFile(folder + L"\\filled.tif");
    XDocRepresentation* pdf = XDocRepresentation::Create();
    pdf->SetName(L"PDFTEXT");
    pdf->SetWordSeparationCharacters(L"/-.");
    document->AddRepresentation(pdf);
    XDocPage* page = pdf->GetPage(0);
    AddWord(page, L"Ada", 18, 74, 9, 0);
    AddWord(page, L"Lovelace", 29, 74, 22, 0);
    AddWord(page, L"12", 113, 74, 5, 1);
    AddWord(page, L"/", 118.2, 74, 2, 1);
    AddWord(page, L"05", 120.4, 74, 5, 1);
    document->Save(folder + L"\\filled.xdc");
    pdf->Release();
    document->Release();
    reference->Release();
    filled->Release();
    scan->Release();
  } catch (const BaseException& e) {
    return tarn::tools::Fail(kTool, tarn::tools::FailureText(e));
  } catch (const std::exception& e) {
    return tarn::tools::Fail(kTool, e.what());
  }
  return 0;
}
