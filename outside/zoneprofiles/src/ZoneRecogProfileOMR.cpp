// The optical-mark recognizer's zone profile: its predefined profiles,
// names, XML form and factory, and the density recognizer it creates, as
// described in ZoneRecogProfileOMR.h.
#include "tarn/ZoneRecogProfileOMR.h"

#include <algorithm>
#include <new>
#include <vector>

#include "internal/ProfileXml.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/Recognizer.h"
#include "tarn/XmlNode.h"

namespace Tarn {

namespace {

using detail::EnumProperty;
using detail::TextProperty;

// Used by the profile, its factory and the recognizer, which all return references to these
// strings.
const std::wstring kDisplayname = L"OMR zone profile";
const std::wstring kDescription = L"Optical mark recognition of check boxes";

const wchar_t* const kDefaultNames[] = {L"Check box", L"Single check box", L"Filled bubble"};
// Bounds the access to kDefaultNames and has to agree with that array and with GetDefaultCount()
// in the header, which states the 3 separately.
constexpr int kDefaultCount = 3;

// Result codes of the recognizer.
constexpr int32_t kOk = 0;
// For a null image, a profile of another class, a width or height of zero or less, or position
// vectors shorter than the count. Errors are negative, which Recognize2 relies on when it tests a
// zone's result.
constexpr int32_t kErrorArguments = -1;
// For a rectangle that lies wholly off the image, or an image without pixel data.
constexpr int32_t kErrorImage = -2;

// Densities are counted in per mille of the zone's pixels.
constexpr int64_t kDensityScale = 1000;
// A gray or colour sample below this level counts as dark.
constexpr int kDarkLevel = 128;

// Given to marked and unmarked answers alike: it says that the density fell into one of the two
// ranges, not which one.
constexpr double kSureConfidence = 1.0;
constexpr double kUnsureConfidence = 0.5;

// Dark pixels of the rectangle, clipped to the image, in per mille of the
// clipped area; -1 when nothing of the rectangle lies on the image.
int32_t DarkDensity(const Image& image, int32_t left, int32_t top, int32_t width, int32_t height) {
  // The edges are computed in 64 bits, so that left + width cannot overflow for large values. With
  // left -5 and width 10, the columns 0 to 4 remain, and only these count in the area.
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t y0 = std::max<int64_t>(top, 0);
  const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(left) + width, image.GetImageWidth());
  const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(top) + height, image.GetImageHeight());
  // Also guards the division at the end, as the area is at least one pixel from here on. A
  // rectangle at left 500 on an image 100 wide gives x0 = 500 and x1 = 100 and ends here.
  if (x1 <= x0 || y1 <= y0 || image.GetData() == nullptr) return -1;
  const unsigned char* data = image.GetData();
  const uint32_t stride = image.GetByteWidth();
  const int samples = image.GetSamplesPerPixel();
  const bool bitonal = image.GetBitsPerSample() == 1;
  int64_t dark = 0;
  for (int64_t y = y0; y < y1; ++y) {
    const unsigned char* row = data + y * stride;
    for (int64_t x = x0; x < x1; ++x) {
      if (bitonal) {
        // Eight pixels share a byte, the leftmost in the highest bit. Pixel 10 is in byte 1,
        // shifted right by 7 - 2 = 5.
        dark += (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        int sum = 0;
        for (int s = 0; s < samples; ++s) sum += row[x * samples + s];
        // Compares the mean of the samples with the dark level without dividing. For three samples
        // the limit is 384, so 100, 120 and 150 with the sum 370 count as dark.
        dark += sum < kDarkLevel * samples ? 1 : 0;
      }
    }
  }
  // Multiplied before dividing, since the plain quotient would be 0 for nearly every zone. The
  // fraction is cut off: 309 dark pixels of 10000 give 30, which is still within an unmarked
  // maximum of 30.
  return static_cast<int32_t>(dark * kDensityScale / ((x1 - x0) * (y1 - y0)));
}

// Keeps no state of its own: texts and density limits come from the profile passed with each call.
// One recognizer can therefore serve several profiles, and a changed setting takes effect at the
// next call.
class OMRDensityRecognizer : public ZoneRecognizer {
 public:
  const std::wstring& GetClassname() override { return kClassname; }
  const std::wstring& GetDisplayname() override { return kDisplayname; }
  const std::wstring& GetDescription() override { return kDescription; }
  void GetVersion(std::wstring& engine, std::wstring& build) override {
    engine = L"1.0";
    build = L"1";
  }
  // There is nothing to set up or tear down, so recognition also works without a call to Init.
  int32_t Init() override { return kOk; }
  int32_t Deinit() override { return kOk; }

  int32_t Recognize2(Image* image, ZoneRecogProfile* profile, int32_t count, std::vector<int32_t>& lefts,
                     std::vector<int32_t>& tops, std::vector<int32_t>& widths, std::vector<int32_t>& heights,
                     std::vector<std::wstring>& texts, std::vector<double>& confidences, bool withDiagnostics,
                     std::wstring* diagnostics) override {
    // A negative count is treated as zero, which gives empty results and success.
    const auto n = static_cast<size_t>(std::max(count, 0));
    // Checked before the outputs are touched, so a refused call leaves them as they were. Longer
    // vectors are accepted and their surplus entries ignored.
    if (lefts.size() < n || tops.size() < n || widths.size() < n || heights.size() < n) return kErrorArguments;
    // Gives every zone a slot that Recognize can write into by reference, and drops results of an
    // earlier call.
    texts.assign(n, std::wstring());
    confidences.assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
      const int32_t result = Recognize(image, profile, lefts[i], tops[i], widths[i], heights[i], texts[i],
                                       confidences[i], nullptr, withDiagnostics, diagnostics);
      // Stops at the first zone that fails. Earlier zones keep their answers; the failed one and
      // those after it keep an empty text and confidence 0.0.
      if (result < 0) return result;
    }
    return kOk;
  }

  int32_t Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top, int32_t width,
                    int32_t height, std::wstring& text, double& confidence, XDocChars*, bool withDiagnostics,
                    std::wstring* diagnostics) override {
    // Gives null both for a null profile and for one of another class, so the next line covers the
    // two cases. On either error return, text and confidence stay unchanged.
    auto* omr = dynamic_cast<ZoneRecogProfileOMR*>(profile);
    if (image == nullptr || omr == nullptr || width <= 0 || height <= 0) return kErrorArguments;
    const int32_t density = DarkDensity(*image, left, top, width, height);
    if (density < 0) return kErrorImage;
    // Both ends of a range are included, and the marked range is tested first, so it wins where
    // the two overlap. With the defaults, 100 is marked, 30 is unmarked and 31 to 99 fall through
    // to unsure.
    if (density >= omr->GetMinDensityForMarkedBox() && density <= omr->GetMaxDensityForMarkedBox()) {
      text = omr->GetResultStringForMarkedOMR();
      confidence = kSureConfidence;
    } else if (density >= omr->GetMinDensityForUnmarkedBox() && density <= omr->GetMaxDensityForUnmarkedBox()) {
      text = omr->GetResultStringForUnmarkedOMR();
      confidence = kSureConfidence;
    } else {
      text = omr->GetResultStringForUnsureOMR();
      confidence = kUnsureConfidence;
    }
    // Appends instead of replacing, so a Recognize2 call collects one line per zone in the same
    // string.
    if (withDiagnostics && diagnostics != nullptr) {
      *diagnostics += L"OMR density " + std::to_wstring(density) + L"\n";
    }
    return kOk;
  }

  static const std::wstring kClassname;
};

const std::wstring OMRDensityRecognizer::kClassname = L"RECOG_ZONE_OMR";

}  // namespace

const wchar_t* const ZoneRecogProfileOMR::kClassname = L"RECOG_ZONE_OMR";

// Profile 0 differs from the unnamed defaults only by its name.
ZoneRecogProfileOMR::ZoneRecogProfileOMR(int index) {
  if (index < 0 || index >= kDefaultCount) return;
  SetName(kDefaultNames[index]);
  switch (index) {
    case 1:
      checked_boxes_ = COB_One;
      break;
    case 2:
      // Together with the untouched limits this makes 400 to 1000 marked and 0 to 100 unmarked. A
      // density of 250, marked under the defaults, becomes unsure here.
      min_marked_ = 400;
      max_unmarked_ = 100;
      detection_mode_ = OMRDM_Density;
      break;
    default:
      break;
  }
}

ZoneRecogProfileOMR* ZoneRecogProfileOMR::Create(int index) {
  auto* profile = new (std::nothrow) ZoneRecogProfileOMR(index);
  if (profile == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  profile->AddRefCount();
  return profile;
}

const std::wstring& ZoneRecogProfileOMR::GetClassname() {
  static const std::wstring name = kClassname;
  return name;
}

const std::wstring& ZoneRecogProfileOMR::GetDisplayname() { return kDisplayname; }

const std::wstring& ZoneRecogProfileOMR::GetDescription() { return kDescription; }

// The recognizer gets no link to this profile; the caller passes a profile with each Recognize
// call.
ZoneRecognizer* ZoneRecogProfileOMR::CreateRecognizer() {
  auto* recognizer = new (std::nothrow) OMRDensityRecognizer();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  recognizer->AddRefCount();
  return recognizer;
}

// The keys must stay the same as those in LoadFromXmlNode. The enums are stored as numbers, so
// their enumerator values are part of the saved form.
XmlNode* ZoneRecogProfileOMR::SaveToXmlNode(bool flag) {
  XmlNode* node = ZoneRecogProfile::SaveToXmlNode(flag);
  node->AddProperty(L"ResultStringForMarkedOMR", marked_text_);
  node->AddProperty(L"ResultStringForUnmarkedOMR", unmarked_text_);
  node->AddProperty(L"ResultStringForUnsureOMR", unsure_text_);
  node->AddPropertyBool(L"BoxesSize", boxes_size_);
  node->AddPropertyLong(L"NumberOfCheckedBoxes", checked_boxes_);
  node->AddPropertyLong(L"MinDensityForMarkedBox", min_marked_);
  node->AddPropertyLong(L"MaxDensityForMarkedBox", max_marked_);
  node->AddPropertyLong(L"MinDensityForUnmarkedBox", min_unmarked_);
  node->AddPropertyLong(L"MaxDensityForUnmarkedBox", max_unmarked_);
  node->AddPropertyLong(L"OMRDetectionMode", detection_mode_);
  return node;
}

bool ZoneRecogProfileOMR::LoadFromXmlNode(XmlNode* node, bool flag) {
  // The base class judges the element before any OMR setting is replaced; a refused element leaves
  // these settings as they were.
  if (!ZoneRecogProfile::LoadFromXmlNode(node, flag)) return false;
  // An attribute that is present but empty sets an empty answer text; only a missing one keeps the
  // current text.
  marked_text_ = TextProperty(node, L"ResultStringForMarkedOMR", marked_text_);
  unmarked_text_ = TextProperty(node, L"ResultStringForUnmarkedOMR", unmarked_text_);
  unsure_text_ = TextProperty(node, L"ResultStringForUnsureOMR", unsure_text_);
  boxes_size_ = node->GetPropertyBool(L"BoxesSize", boxes_size_);
  checked_boxes_ = EnumProperty(node, L"NumberOfCheckedBoxes", checked_boxes_);
  min_marked_ = node->GetPropertyLong(L"MinDensityForMarkedBox", min_marked_);
  max_marked_ = node->GetPropertyLong(L"MaxDensityForMarkedBox", max_marked_);
  min_unmarked_ = node->GetPropertyLong(L"MinDensityForUnmarkedBox", min_unmarked_);
  max_unmarked_ = node->GetPropertyLong(L"MaxDensityForUnmarkedBox", max_unmarked_);
  detection_mode_ = EnumProperty(node, L"OMRDetectionMode", detection_mode_);
  return true;
}

ZoneRecogProfileFactoryOMR* ZoneRecogProfileFactoryOMR::Create() {
  auto* factory = new (std::nothrow) ZoneRecogProfileFactoryOMR();
  if (factory == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  factory->AddRefCount();
  return factory;
}

const std::wstring& ZoneRecogProfileFactoryOMR::GetClassname() const {
  static const std::wstring name = ZoneRecogProfileOMR::kClassname;
  return name;
}

const std::wstring& ZoneRecogProfileFactoryOMR::GetDisplayname() const { return kDisplayname; }

const std::wstring& ZoneRecogProfileFactoryOMR::GetDescription() const { return kDescription; }

// The profile comes with one reference for the caller to release; an index outside 0 to 2 gives
// the unnamed defaults.
ZoneRecogProfile* ZoneRecogProfileFactoryOMR::CreateZoneRecogProfile(int index) const {
  return ZoneRecogProfileOMR::Create(index);
}

}  // namespace Tarn
