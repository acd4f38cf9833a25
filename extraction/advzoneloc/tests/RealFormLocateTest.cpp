// The locate run on a real form: cups-filters' form_english.pdf rendered
// bitonal by pdftoppm at 200 dpi is the reference sample, with six check
// boxes drawn in the empty right part of its first six rows (the form has
// none of its own). The filled copy crosses four of them and is shifted by
// OpenCV (warpAffine, nearest neighbour); its "PDFTEXT" representation holds
// the words `pdftotext -bbox` finds in the same PDF, scaled from points to
// the page image's pixels. Text zones over the form's printed labels must
// read exactly the PDF words inside them; the check-box group must read the
// crosses as drawn, its zones placed by the registration onto the shifted
// boxes. Skipped when the PDF, pdftoppm, pdftotext or OpenCV is missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>

#include "AdvZoneLocTestSupport.h"
#include "tarn/AdvZoneLoc.h"
#include "tarn/AdvZoneLocModel.h"
#include "tarn/AdvZoneLocUnits.h"
#include "tarn/Image.h"
#include "tarn/LocatorDef.h"
#include "tarn/MatchResult.h"
#include "tarn/Project.h"
#include "tarn/XDocField.h"
#include "tarn/XDocFieldAlternative.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocSubField.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Text.h"
#include "tarn/testing/Pages.h"
#include "tarn/testing/TempFolder.h"

#ifdef ADVZONELOC_TEST_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace Tarn;
namespace fs = std::filesystem;

#ifdef ADVZONELOC_TEST_OPENCV

constexpr const char* kForm = "/usr/share/cups/data/form_english.pdf";
constexpr float kDpi = 200;
constexpr double kPx = kDpi / 25.4;

// Owns one reference.
template <typename T>
using Held = std::unique_ptr<T, decltype([](T* object) { object->Release(); })>;

// Black pixels as 255.
cv::Mat ToMat(const Image* image) {
  cv::Mat mat(int(image->GetImageHeight()), int(image->GetImageWidth()), CV_8U);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x) mat.at<uint8_t>(y, x) = image->GetPixel(x, y) ? 255 : 0;
  return mat;
}

void FromMat(const cv::Mat& mat, Image* out) {
  out->CreateBinaryImage(uint32_t(mat.cols), uint32_t(mat.rows), kDpi, kDpi);
  for (int y = 0; y < mat.rows; ++y)
    for (int x = 0; x < mat.cols; ++x)
      if (mat.at<uint8_t>(y, x) > 127) out->SetPixel(x, y, 1);
}

std::string Output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return pclose(pipe) == 0 ? out : std::string();
}

std::string Unescape(std::string text) {
  const std::pair<const char*, const char*> entities[] = {
      {"&apos;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), plain);
  return text;
}

// The words of page 1 as `pdftotext -bbox` writes them (points), scaled to
// the pixels of a page image `width` x `height`; a new text line starts
// where a word's top differs from the previous word's. Answers the count.
unsigned AddPdfWords(const std::string& xhtml, uint32_t width, uint32_t height, XDocPage* page) {
  std::smatch m;
  if (!std::regex_search(xhtml, m, std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re"))) return 0;
  const double sx = width / std::stod(m[1]), sy = height / std::stod(m[2]);
  const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  unsigned count = 0;
  int32_t line = -1;
  double lastTop = -1;
  for (auto it = std::sregex_iterator(xhtml.begin(), xhtml.end(), word); it != std::sregex_iterator(); ++it) {
    const double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]), x1 = std::stod((*it)[3]),
                 y1 = std::stod((*it)[4]);
    if (y0 != lastTop) ++line;
    lastTop = y0;
    const int32_t l = int32_t(std::floor(x0 * sx)), t = int32_t(std::floor(y0 * sy));
    XDocWord* w = XDocWord::Create();
    w->SetText(tarn::platform::FromUtf8(Unescape((*it)[5])));
    w->SetLeft(l);
    w->SetTop(t);
    w->SetWidth(int32_t(std::ceil(x1 * sx)) - l);
    w->SetHeight(int32_t(std::ceil(y1 * sy)) - t);
    w->SetTextLineIndex(line);
    page->AddNewWord(w);
    w->Release();
    ++count;
  }
  return count;
}

AdvZoneLocZone* Zone(AdvZoneLoc* locator, const std::wstring& name, int32_t profile, double left, double top,
                     double width, double height) {
  AdvZoneLocZone* zone = advzoneloc_test::AddZone(locator, name, profile);
  zone->SetPageNr(0);
  zone->SetLeft(left);
  zone->SetTop(top);
  zone->SetWidth(width);
  zone->SetHeight(height);
  return zone;
}

void MapToNewSubfield(AdvZoneLoc* locator, const AdvZoneLocZone* zone) {
  AdvZoneLocSubfield* subfield = AdvZoneLocSubfield::Create();
  subfield->SetId(locator->GetSubfields()->GetNextId(true));
  subfield->SetName(zone->GetName());
  locator->GetSubfields()->AppendItem(subfield);
  subfield->Release();
  AdvZoneLocMapping* mapping = AdvZoneLocMapping::Create();
  mapping->SetZoneId(zone->GetId());
  mapping->SetSubfieldId(subfield->GetId());
  locator->GetMappings()->AppendItem(mapping);
  mapping->Release();
}

XDocSubField* SubFieldNamed(XDocFieldAlternative* alternative, const std::wstring& name) {
  for (unsigned i = 0; i < alternative->GetSubFieldCount(); ++i)
    if (alternative->GetSubField(i)->GetName() == name) return alternative->GetSubField(i);
  return nullptr;
}

// Text zones (mm on the reference) over the form's labels, and the words
// the PDF holds inside each: whole rows, two rows, a word the zone cuts
// through (left out), an apostrophe the XHTML escapes, an empty area.
struct TextZone {
  const wchar_t* name;
  double left, top, width, height;
  const wchar_t* truth;
};
constexpr TextZone kTextZones[] = {
    {L"Title", 25, 18, 155, 25, L"TASK INFORMATION"},
    {L"TaskName", 18, 58, 60, 11, L"Task name:"},
    {L"Printer", 18, 82, 90, 25, L"Printer name:\r\nPrinter information:"},
    {L"FontSize", 18, 157, 80, 11, L"Font size for banner:"},
    {L"Uuid", 18, 169, 60, 12, L"Task's UUID:"},
    {L"Manufacturer", 18, 206, 50, 12, L"Printer"},
    {L"Domain", 18, 248, 80, 12, L"SeLinux domain:"},
};

// The drawn check boxes: 6 mm squares at x 150 mm, centred on rows 1-6
// (12.383 mm apart, the first centred at 51.25 mm); the crosses in the
// filled copy. Each box's zone is its inside, 1 mm in from the square.
constexpr int kBoxes = 6;
constexpr bool kCrossed[kBoxes] = {true, false, true, true, false, true};
constexpr double kBoxLeft = 150, kBoxSize = 6;
double BoxTop(int i) { return 51.25 + 12.383 * i - kBoxSize / 2; }

struct Shift {
  int dx, dy;  // pixels
};

class RealFormLocate : public ::testing::TestWithParam<Shift> {};

TEST_P(RealFormLocate, TextZonesReadThePdfWordsAndBoxesReadTheCrosses) {
  if (!fs::exists(kForm) || std::system("command -v pdftoppm >/dev/null 2>&1") != 0 ||
      std::system("command -v pdftotext >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "form_english.pdf, pdftoppm or pdftotext missing";
  const Shift shift = GetParam();
  advzoneloc_test::Registrations registrations;
  tarn::testing::TempFolder temp;
  const fs::path stem = temp.path() / "form";
  ASSERT_EQ(std::system(("pdftoppm -mono -png -r 200 -f 1 -l 1 -singlefile '" + std::string(kForm) + "' '" +
                         stem.string() + "'")
                            .c_str()),
            0);
  const std::string xhtml = Output("pdftotext -bbox -f 1 -l 1 '" + std::string(kForm) + "' -");
  ASSERT_FALSE(xhtml.empty());

  // The reference: the rendered form with the empty boxes.
  tarn::testing::ImageRef rendered;
  rendered->Load(advzoneloc_test::SystemPath(stem.string() + ".png"));
  if (!rendered->IsBinary()) rendered->BinarizeWithNivra();
  ASSERT_TRUE(rendered->IsBinary());
  cv::Mat form = ToMat(rendered.get());
  auto box = [](int i, double inset) {
    const int l = int(std::lround((kBoxLeft + inset) * kPx)), t = int(std::lround((BoxTop(i) + inset) * kPx));
    const int s = int(std::lround((kBoxSize - 2 * inset) * kPx));
    return cv::Rect(l, t, s, s);
  };
  for (int i = 0; i < kBoxes; ++i) cv::rectangle(form, box(i, 0), 255, 3);
  tarn::testing::ImageRef reference;
  FromMat(form, reference.get());

  // The filled copy: crosses in the marked boxes, then the shift.
  cv::Mat filled = form.clone();
  for (int i = 0; i < kBoxes; ++i) {
    if (!kCrossed[i]) continue;
    const cv::Rect r = box(i, 1.2);
    cv::line(filled, r.tl(), r.br(), 255, 4);
    cv::line(filled, {r.x + r.width, r.y}, {r.x, r.y + r.height}, 255, 4);
  }
  const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shift.dx, 0, 1, shift.dy);
  cv::Mat moved;
  cv::warpAffine(filled, moved, move, filled.size(), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
  tarn::testing::ImageRef copy;
  FromMat(moved, copy.get());

  const std::wstring folder = advzoneloc_test::SystemPath(temp.path().string());
  Held<Project> project{advzoneloc_test::MakeProjectWithReference(folder, {reference.get()})};
  Held<XDocument> document{advzoneloc_test::MakeDocument({copy.get()})};
  {
    Held<XDocRepresentation> pdf{XDocRepresentation::Create()};
    pdf->SetName(L"PDFTEXT");
    document->AddRepresentation(pdf.get());
    ASSERT_EQ(AddPdfWords(xhtml, copy->GetImageWidth(), copy->GetImageHeight(), pdf->GetPage(0)), 40u);
  }
  XDocField* field = XDocField::Create();
  field->SetName(L"Form");
  document->AddLocator(field);
  field->Release();

  advzoneloc_test::LocatorRef locator;
  locator->SetProject(project.get());
  locator->SetRegModes(RegImage);
  locator->SetRegLocalImage(false);
  const int32_t frId = advzoneloc_test::AddFrProfile(project.get(), L"Text", false);
  const int32_t omrId = advzoneloc_test::AddOmrProfile(project.get(), L"Boxes", 100);
  for (const TextZone& z : kTextZones) {
    AdvZoneLocZone* zone = Zone(locator.locator, z.name, frId, z.left, z.top, z.width, z.height);
    zone->SetUsePDFTextIfAvailable(true);
    MapToNewSubfield(locator.locator, zone);
  }
  AdvZoneLocZone* group = Zone(locator.locator, L"Boxes", omrId, kBoxLeft - 2, BoxTop(0) - 2, kBoxSize + 4,
                               BoxTop(kBoxes - 1) - BoxTop(0) + kBoxSize + 4);
  group->SetGroupId(group->GetId());
  MapToNewSubfield(locator.locator, group);
  std::wstring groupTruth;
  for (int i = 0; i < kBoxes; ++i) {
    AdvZoneLocZone* member = Zone(locator.locator, L"Box" + std::to_wstring(i + 1), omrId, kBoxLeft + 1,
                                  BoxTop(i) + 1, kBoxSize - 2, kBoxSize - 2);
    member->SetGroupId(group->GetId());
    member->SetOverrideResultStrings(true);
    member->SetResultStringChecked(std::wstring(1, wchar_t(L'A' + i)));
    member->SetResultStringUnchecked(L"");
    member->SetResultStringUnsure(L"?");
    MapToNewSubfield(locator.locator, member);
    groupTruth += (i > 0 ? L"|" : L"") + (kCrossed[i] ? member->GetResultStringChecked() : std::wstring());
  }

  std::unique_ptr<LocatorDef> def{LocatorDef::Create(L"Form")};
  locator->Locate(document.get(), def.get());
  XDocField* result = document->GetLocatorByName(L"Form");
  ASSERT_EQ(result->GetAlternativeCount(), 1u);
  XDocFieldAlternative* alternative = result->GetAlternative(0);

  int textsRight = 0, marksRight = 0;
  for (const TextZone& z : kTextZones) {
    XDocSubField* sub = SubFieldNamed(alternative, z.name);
    ASSERT_NE(sub, nullptr) << z.name;
    EXPECT_EQ(sub->GetText(), z.truth) << z.name;
    EXPECT_EQ(sub->GetConfidence(), 1.0) << z.name;
    textsRight += sub->GetText() == z.truth ? 1 : 0;
  }
  for (int i = 0; i < kBoxes; ++i) {
    const std::wstring name = L"Box" + std::to_wstring(i + 1);
    XDocSubField* sub = SubFieldNamed(alternative, name);
    ASSERT_NE(sub, nullptr) << i;
    const std::wstring truth = kCrossed[i] ? std::wstring(1, wchar_t(L'A' + i)) : std::wstring();
    EXPECT_EQ(sub->GetText(), truth) << "box " << i + 1;
    EXPECT_GT(sub->GetConfidence(), 0.5) << "box " << i + 1;  // 0.5 is an unsure reading
    marksRight += sub->GetText() == truth ? 1 : 0;
    // The zone moved with the page, within 2 pixels.
    EXPECT_NEAR(sub->GetLeft(), MillimetresToPixels(kBoxLeft + 1, kDpi) + shift.dx, 2) << "box " << i + 1;
    EXPECT_NEAR(sub->GetTop(), MillimetresToPixels(BoxTop(i) + 1, kDpi) + shift.dy, 2) << "box " << i + 1;
  }
  XDocSubField* boxes = SubFieldNamed(alternative, L"Boxes");
  ASSERT_NE(boxes, nullptr);
  EXPECT_EQ(boxes->GetText(), groupTruth);
  XDocSubField* confidence = SubFieldNamed(alternative, L"__RegistrationConfidence_0");
  ASSERT_NE(confidence, nullptr);
  std::printf("shift (%d, %d) px: texts %d/%zu, marks %d/%d, group \"%ls\", registration %ls\n", shift.dx, shift.dy,
              textsRight, std::size(kTextZones), marksRight, kBoxes, boxes->GetText().c_str(),
              confidence->GetText().c_str());
}

std::string ShiftName(const ::testing::TestParamInfo<Shift>& info) {
  auto part = [](int v) { return (v < 0 ? "Minus" : "") + std::to_string(std::abs(v)); };
  return "Dx" + part(info.param.dx) + "Dy" + part(info.param.dy);
}

INSTANTIATE_TEST_SUITE_P(Shifts, RealFormLocate, ::testing::Values(Shift{28, -20}, Shift{-36, 24}), ShiftName);

#endif

}  // namespace
