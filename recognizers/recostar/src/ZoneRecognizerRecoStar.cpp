/*
 * Recognizes one rectangular zone of a black-and-white image and returns its text, a confidence
 * and, on request, the characters with their page positions. The zone is copied into an image of
 * its own and given to the engine, and the recognizer passes itself along as the receiver of the
 * result. The callbacks gather characters into words and words into lines through member state
 * that is reset for each call. When the engine is done, space items are inserted into the
 * character list so that it follows the text. Because of that shared state, one recognizer can
 * handle one recognition at a time.
 */
#include "ZoneRecognizerRecoStar.h"

#include <algorithm>
#include <limits>
#include <new>

#include "internal/EngineAdapter.h"
#include "internal/Resources.h"
#include "tarn/Exceptions.h"
#include "tarn/Held.h"
#include "tarn/Image.h"
#include "tarn/RecoStarRecognizerExceptions.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecogProfileRecoStar.h"
#include "tarn/platform/Text.h"
#include "tarn/platform/Types.h"

namespace Tarn {
namespace {

// PostProcessZoneText skips a break as two characters and OnEndDocument cuts two, so both depend
// on this length.
constexpr wchar_t kLineBreak[] = L"\r\n";

// Holds the zone image for the call.
class ImageHolder {
 public:
  // The reference from Create is released in the destructor, so the zone image also goes away when
  // recognition throws. Copying is ruled out because two holders would release the same reference.
  ImageHolder() : image_(Image::Create()) {}
  ~ImageHolder() { image_->Release(); }
  ImageHolder(const ImageHolder&) = delete;
  ImageHolder& operator=(const ImageHolder&) = delete;
  Image* get() const { return image_; }

 private:
  Image* image_;
};

// A coordinate or size computed in 64 bits, held to the 32-bit range.
int32_t Narrow(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Inside the image and not empty, computed without overflow.
bool RectangleFits(int64_t left, int64_t top, int64_t width, int64_t height, int64_t imageWidth,
                   int64_t imageHeight) {
  // The zone may touch the image's edge: with a width of 100, left 90 and width 10 fit, width 11
  // does not. A zone that sticks out is refused, not clipped.
  return left >= 0 && top >= 0 && width > 0 && height > 0 && left + width <= imageWidth &&
         top + height <= imageHeight;
}

}  // namespace

const std::wstring& ZoneRecognizerRecoStar::ClassName() {
  static const std::wstring name = L"RECOG_ZONE_OCR_RECOSTAR";
  return name;
}

std::wstring& ZoneRecognizerRecoStar::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& ZoneRecognizerRecoStar::Description() {
  static std::wstring description;
  return description;
}

// The caller owns the reference added here and has to release it.
ZoneRecognizerRecoStar* ZoneRecognizerRecoStar::Create() {
  ZoneRecognizerRecoStar* recognizer = new (std::nothrow) ZoneRecognizerRecoStar();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  recognizer->AddRefCount();
  return recognizer;
}

// The shared names are filled by the first recognizer; later ones find them set.
ZoneRecognizerRecoStar::ZoneRecognizerRecoStar() {
  if (DisplayName().empty()) DisplayName() = RecoStarString(RecoStarText::kZoneRecognizerDisplayName);
  if (Description().empty()) Description() = RecoStarString(RecoStarText::kZoneRecognizerDescription);
}

ZoneRecognizerRecoStar::~ZoneRecognizerRecoStar() { Deinit(); }

void ZoneRecognizerRecoStar::GetVersion(std::wstring& engine, std::wstring& build) {
  GetRecoStarVersion(engine, build);
}

// This form is not offered and leaves its output arguments untouched.
int32_t ZoneRecognizerRecoStar::Recognize2(Image*, ZoneRecogProfile*, int32_t, std::vector<int32_t>&,
                                           std::vector<int32_t>&, std::vector<int32_t>&,
                                           std::vector<int32_t>&, std::vector<std::wstring>&,
                                           std::vector<double>&, bool, std::wstring*) {
  return E_NOTIMPL;
}

int32_t ZoneRecognizerRecoStar::Recognize(Image* image, ZoneRecogProfile* profile, int32_t left, int32_t top,
                                          int32_t width, int32_t height, std::wstring& text,
                                          double& confidence, XDocChars* characters, bool /*withDiagnostics*/,
                                          std::wstring* /*diagnostics*/) {
  // The cast gives null both for a null profile and for one of another type, so both end in the
  // argument error.
  auto* recoStar = dynamic_cast<ZoneRecogProfileRecoStar*>(profile);
  if (recoStar == nullptr) throw ZoneRecognizerExceptionRecoStar(RecoStarError::kArgument);
  return RecognizeZoneImage(image, recoStar, left, top, width, height, text, confidence, characters);
}

int32_t ZoneRecognizerRecoStar::RecognizeZoneImage(Image* image, ZoneRecogProfileRecoStar* profile,
                                                   int32_t left, int32_t top, int32_t width, int32_t height,
                                                   std::wstring& text, double& confidence,
                                                   XDocChars* characters) {
  if (image == nullptr || profile == nullptr) throw ZoneRecognizerExceptionRecoStar(RecoStarError::kArgument);
  // Just one bit per sample and one sample per pixel are accepted, as the zone is copied into a
  // binary image.
  if (image->GetBitsPerSample() != 1 || image->GetSamplesPerPixel() != 1) {
    throw ZoneRecognizerExceptionRecoStar(RecoStarError::kNotSupported);
  }
  if (!RectangleFits(left, top, width, height, image->GetImageWidth(), image->GetImageHeight())) {
    throw BaseException(ErrorId::kMissingObject);
  }
  ImageHolder zone;
  zone.get()->CreateBinaryImage(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                image->GetXResolution(), image->GetYResolution());
  // The zone lands at 0,0 of its own image, so the engine's coordinates count from the zone's
  // corner and not from the page's. m_zoneLeft and m_zoneTop undo that later.
  zone.get()->CopyRect(image, left, top, 0, 0, width, height);

  // The callbacks reach the caller's outputs through these members. They are set and cleared after
  // the checks above, so a refused call leaves the caller's text and characters as they were.
  m_text = &text;
  m_text->clear();
  m_characters = characters;
  if (m_characters != nullptr) m_characters->Clear();
  m_zoneLeft = left;
  m_zoneTop = top;
  // Starts at the largest value so that the first character replaces it. Confidences of 0.9, 0.6
  // and 0.95 give the zone 0.6.
  m_lowestConfidence = std::numeric_limits<double>::max();
  m_characterCount = 0;
  m_wordText.clear();
  m_firstWordOfLine = true;
  m_newWordPending = false;

  std::wstring errorText;
  if (!RunEngineRecognition(zone.get(), profile, false, errorText, this)) {
    // The engine is shut down before the exception leaves; the outputs may hold what the callbacks
    // had delivered by then.
    ShutdownEngine();
    throw ZoneRecognizerExceptionRecoStar(RecoStarError::kRecognizeFailed, errorText);
  }
  // Needs the finished text and the full character list, so it cannot run during the callbacks.
  PostProcessZoneText();
  // Without characters the starting value would still be there; an empty zone reports 0.
  if (m_characterCount == 0) m_lowestConfidence = 0.0;
  confidence = m_lowestConfidence;
  return 0;
}

void ZoneRecognizerRecoStar::AppendZoneCharacter(std::wstring text, int32_t left, int32_t top, int32_t width,
                                                 int32_t height, double confidence, bool rejected) {
  // The list is optional; text, count and confidence are kept without it.
  if (m_characters == nullptr) return;
  Held<XDocChar> character(XDocChar::Create());
  character->SetText(text);
  character->SetLeft(left);
  character->SetTop(top);
  character->SetWidth(width);
  character->SetHeight(height);
  character->SetConf(confidence);
  character->SetIsRejected(rejected);
  m_characters->AppendItem(character.object);
}

// Goes through the text and the list side by side and inserts a space item where the text has a
// space or a line break. This relies on one list item for each other character. For "AB CD" the
// index is 2 at the space: the item goes between B and C, and the index moves on to 3.
void ZoneRecognizerRecoStar::PostProcessZoneText() {
  if (m_characters == nullptr || m_text == nullptr) return;
  const std::wstring& text = *m_text;
  int32_t characterIndex = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    const bool space = c == L' ';
    const bool lineBreak = c == L'\r';
    if (!space && !lineBreak) {
      ++characterIndex;
      continue;
    }
    if (lineBreak) ++i;  // the line feed belongs to the break
    // Read anew each time, because the insertions make the list longer.
    const int32_t count = static_cast<int32_t>(m_characters->GetCount());
    // A space or break before the first or after the last character has no
    // neighbours: nothing is inserted and the index stays.
    if (characterIndex <= 0 || characterIndex >= count) continue;
    XDocChar* previous = m_characters->GetItem(characterIndex - 1);
    XDocChar* next = m_characters->GetItem(characterIndex);
    XDocChar* inserted = XDocChar::Create();
    inserted->SetText(L" ");
    // Left plus width is the first column after the previous character: left 20 and width 10 put
    // the space at 30.
    inserted->SetLeft(Narrow(int64_t(previous->GetLeft()) + previous->GetWidth()));
    inserted->SetConf(1.0);
    inserted->SetIsRejected(false);
    // A space fills the gap between its neighbours and spans both in height. With C at left 36 the
    // width is 6; tops 5 and 3 with bottoms 17 and 15 give top 3 and height 14.
    if (space) {
      const int64_t insertedTop = std::min(previous->GetTop(), next->GetTop());
      const int64_t bottom = std::max(int64_t(previous->GetTop()) + previous->GetHeight(),
                                      int64_t(next->GetTop()) + next->GetHeight());
      inserted->SetTop(Narrow(insertedTop));
      inserted->SetWidth(Narrow(int64_t(next->GetLeft()) - inserted->GetLeft()));
      inserted->SetHeight(Narrow(bottom - insertedTop));
    } else {
      // At a line break the next character is on another line, so no gap can be measured. The item
      // takes the previous top and gets no size here.
      inserted->SetTop(previous->GetTop());
    }
    m_characters->InsertItem(characterIndex, inserted);
    // Gives back the reference from Create once the item is in the list.
    inserted->Release();
    // Steps over the new item so that the index again points to the next character of the text.
    ++characterIndex;
  }
}

// Result walk ---------------------------------------------------------------

void ZoneRecognizerRecoStar::FlushWord() {
  // A word start before the first character of a line arrives here with nothing gathered.
  if (m_wordText.empty()) return;
  // After a line break the text is not empty, yet the first word needs no space before it; the
  // flag tells the two cases apart.
  if (!m_text->empty() && !m_firstWordOfLine) *m_text += L' ';
  *m_text += m_wordText;
  m_wordText.clear();
  m_firstWordOfLine = false;
}

void ZoneRecognizerRecoStar::OnStartLine(int32_t line) {
  m_firstWordOfLine = true;
  m_newWordPending = false;
  m_wordText.clear();
  // Lines are separated by a break, and so are blocks (whose line indices
  // start at 0 again), so that no two blocks' words run together.
  if (line > 0 || !m_text->empty()) *m_text += kLineBreak;
}

// The last word of a line has no following word start to push it out, so it is added here.
void ZoneRecognizerRecoStar::OnEndLine() { FlushWord(); }

// Just takes note. The word before it is written when the next character arrives, or at the end of
// the line.
void ZoneRecognizerRecoStar::OnStartWord(int32_t /*word*/) { m_newWordPending = true; }

void ZoneRecognizerRecoStar::OnCharacter(wchar_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                         double confidence, bool rejected) {
  // Replaced before anything is stored, so the text, the character item and the lowest confidence
  // use the same values.
  if (rejected) {
    code = kRejectedCode;
    confidence = kRejectedConfidence;
  }
  // For "AB CD", the C moves "AB" into the text before it starts the new word itself.
  if (m_newWordPending) {
    FlushWord();
    m_newWordPending = false;
  }
  m_wordText += code;
  // The engine's box, in the zone image, moves to the page by the zone's
  // origin; computed in 64 bits, as the engine's numbers are outside input.
  AppendZoneCharacter(std::wstring(1, code), Narrow(int64_t(m_zoneLeft) + left), Narrow(int64_t(m_zoneTop) + top),
                      Narrow(int64_t(right) - left + 1), Narrow(int64_t(bottom) - top + 1), confidence, rejected);
  // The minimum and the count are kept here and not taken from the list, which may be absent.
  if (m_lowestConfidence > confidence) m_lowestConfidence = confidence;
  ++m_characterCount;
}

void ZoneRecognizerRecoStar::OnAlternative(wchar_t code, int32_t left, int32_t top, int32_t /*right*/,
                                           int32_t /*bottom*/, double confidence) {
  // An alternative needs the character reported just before it, which is the last item in the
  // list.
  if (m_characters == nullptr || m_characters->GetCount() == 0) return;
  XDocChar* last = m_characters->GetItem(static_cast<int32_t>(m_characters->GetCount()) - 1);
  Held<XDocChar> alternative(XDocChar::Create());
  alternative->SetText(std::wstring(1, code));
  alternative->SetLeft(Narrow(int64_t(m_zoneLeft) + left));
  alternative->SetTop(Narrow(int64_t(m_zoneTop) + top));
  // The alternative comes with the same box as its character, so the size already worked out is
  // taken over; the zone's confidence is not affected.
  alternative->SetWidth(last->GetWidth());
  alternative->SetHeight(last->GetHeight());
  alternative->SetConf(confidence);
  last->AppendAlternative(alternative.object);
}

void ZoneRecognizerRecoStar::OnEndDocument() {
  // Lines without words leave breaks at the end: "AB" followed by two of them is cut back to "AB".
  // The size test keeps the subtraction from wrapping around on a short text.
  while (m_text->size() >= 2 && m_text->compare(m_text->size() - 2, 2, kLineBreak) == 0) {
    m_text->resize(m_text->size() - 2);
  }
}

}  // namespace Tarn
