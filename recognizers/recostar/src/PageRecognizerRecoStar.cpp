/*
 * Runs the engine over the pages of a document and writes the words it finds into the document's
 * first representation. The public calls lead down to RecognizePageImage, which passes this object
 * to the engine as the receiver of results. During that run the line, word and character callbacks
 * assemble words in member fields, and each finished line goes to the current page. Because these
 * fields are shared, a recognizer can work on only one page at a time.
 */
#include "PageRecognizerRecoStar.h"

#include <algorithm>
#include <new>

#include "internal/EngineAdapter.h"
#include "internal/Resources.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/RecoStarRecognizerExceptions.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Text.h"
#include "tarn/recostar/ResultBox.h"

namespace Tarn {
namespace {

constexpr wchar_t kRepresentationName[] = L"RecoStar";

[[noreturn]] void ThrowArgument() { throw PageRecognizerExceptionRecoStar(RecoStarError::kArgument); }

// An angle other than the three turns gives None, not Unknown, so after detection it counts as an
// upright page.
XDocRotationType RotationOfAngle(int32_t degrees) {
  switch (degrees) {
    case 90: return XDocRotationCounterclockwise;
    case 180: return XDocRotationUpsideDown;
    case 270: return XDocRotationClockwise;
    default: return XDocRotationNone;
  }
}

// Switches the profile's orientation detection on when the retry pass ends,
// also when it throws: only a pass with detection on asks for a retry.
class DetectionRestore {
 public:
  explicit DetectionRestore(PageRecogProfileRecoStar* profile) : profile_(profile) {}
  ~DetectionRestore() { profile_->SetDetectOrientation(true); }
  DetectionRestore(const DetectionRestore&) = delete;
  DetectionRestore& operator=(const DetectionRestore&) = delete;

 private:
  PageRecogProfileRecoStar* profile_;
};

// The page of the document's default representation, or null when that
// representation has fewer pages than the image side.
XDocPage* DocumentPage(XDocument* document, int32_t index) {
  if (index < 0 || static_cast<unsigned int>(index) >= document->GetPageCount()) return nullptr;
  return document->GetPage(static_cast<unsigned int>(index));
}

}  // namespace

const std::wstring& PageRecognizerRecoStar::ClassName() {
  static const std::wstring name = L"RECOG_PAGE_OCR_RECOSTAR";
  return name;
}

std::wstring& PageRecognizerRecoStar::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecognizerRecoStar::Description() {
  static std::wstring description;
  return description;
}

PageRecognizerRecoStar* PageRecognizerRecoStar::Create() {
  PageRecognizerRecoStar* recognizer = new (std::nothrow) PageRecognizerRecoStar();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  recognizer->AddRefCount();
  return recognizer;
}

PageRecognizerRecoStar::PageRecognizerRecoStar() : m_name(kRepresentationName) {
  if (DisplayName().empty()) DisplayName() = RecoStarString(RecoStarText::kPageRecognizerDisplayName);
  if (Description().empty()) Description() = RecoStarString(RecoStarText::kPageRecognizerDescription);
}

// Words of an unfinished line may still be held here, and each carries a reference to give back.
PageRecognizerRecoStar::~PageRecognizerRecoStar() {
  Deinit();
  ReleaseLineWords();
}

void PageRecognizerRecoStar::GetVersion(std::wstring& engine, std::wstring& build) {
  GetRecoStarVersion(engine, build);
}

int32_t PageRecognizerRecoStar::Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) {
  // The cast gives null both for a null profile and for one of another type, so both end in the
  // argument exception.
  auto* recoStar = dynamic_cast<PageRecogProfileRecoStar*>(profile);
  if (recoStar == nullptr) ThrowArgument();
  return RecognizeDocumentPages(document, recoStar, page);
}

// A page of -1 means all pages; another value selects that index, and an index that doesn't exist
// recognizes nothing. Returns 0, or the first negative page result, in which case the remaining
// pages and the line analysis are skipped.
int32_t PageRecognizerRecoStar::RecognizeDocumentPages(XDocument* document,
                                                       PageRecogProfileRecoStar* profile, int32_t page) {
  if (document == nullptr || profile == nullptr) ThrowArgument();
  XDocRepresentation* representation = nullptr;
  if (document->GetRepresentationCount() > 0) {
    // Existing results are reused, so pages that are not recognized in this call keep their words.
    representation = document->GetRepresentation(0);
  } else {
    representation = XDocRepresentation::Create();
    representation->SetName(m_name);
    document->AddRepresentation(representation);
    representation->Release();  // the document holds its own reference
  }
  CDocument* images = document->GetCDocument();
  if (images == nullptr) ThrowArgument();
  const int32_t pageCount = static_cast<int32_t>(images->GetPageCount());
  for (int32_t i = 0; i < pageCount; ++i) {
    if (page != -1 && page != i) continue;
    CDocPage* imagePage = images->GetPage(i);
    if (imagePage == nullptr) ThrowArgument();
    if (!IsOCRNeeded(imagePage->GetSuppressOCR(), imagePage->GetExecuteOCR(), page)) continue;
    bool flag = false;
    if (callback_ != nullptr) callback_->OnStartPageProcessing(i, pageCount, &flag);
    const int32_t result = RecognizeSinglePage(document, profile, i);
    if (result < 0) return result;
    if (callback_ != nullptr) callback_->OnEndPageProcessing(i, pageCount, &flag);
  }
  // Runs once after the loop, when the words of all selected pages are in place.
  representation->AnalyzeLines();
  return 0;
}

// Recognizes one page, and a second time when the rotation callback asks for it. The second pass
// has detection off and so never reaches that callback, which limits the page to one retry.
int32_t PageRecognizerRecoStar::RecognizeSinglePage(XDocument* document, PageRecogProfileRecoStar* profile,
                                                    int32_t index) {
  // A page that the document lacks is a missing argument of the pass (3001).
  XDocPage* documentPage = DocumentPage(document, index);
  CDocPage* imagePage = document->GetCDocument()->GetPage(index);
  XDocRepresentation* representation = document->GetRepresentation(0);
  // Without this, recognizing a page again would add its words to the old ones.
  representation->DeleteAllItemsOnPage(index);
  m_retryRequested = false;
  representation->SetWordSeparationCharacters(profile->GetWordSeparators());
  int32_t result = RecognizePageImage(documentPage, imagePage, profile, index);
  if (m_retryRequested) {
    representation->DeleteAllItemsOnPage(index);
    // Must be cleared before the second pass, because RecognizePageImage skips UnturnWords while
    // it is set.
    m_retryRequested = false;
    // Created before the setting is changed, so that it is put back on every way out of this
    // block.
    DetectionRestore restore(profile);
    profile->SetDetectOrientation(false);
    result = RecognizePageImage(documentPage, imagePage, profile, index);
  }
  return result;
}

int32_t PageRecognizerRecoStar::RecognizePageImage(XDocPage* documentPage, CDocPage* imagePage,
                                                   PageRecogProfileRecoStar* profile, int32_t index) {
  if (documentPage == nullptr || imagePage == nullptr || profile == nullptr) ThrowArgument();
  Image* image = imagePage->GetImage();
  // A page without an image is no error, but it is not marked as recognized.
  if (image == nullptr) return 0;
  // Keeps the image alive during the engine run; the exception path and the normal path each
  // release it once.
  image->AddRefCount();
  // The callbacks read the fields set from here on while the engine runs, so they must be filled
  // before RunEngineRecognition.
  m_currentPage = documentPage;
  m_wordSeparators = profile->GetWordSeparators();
  m_correctSplitNumbers = profile->GetCorrectSplitNumbers();
  m_rotation = imagePage->GetRotation();
  m_degrees = 0;
  m_imageWidth = static_cast<int32_t>(image->GetImageWidth());
  m_imageHeight = static_cast<int32_t>(image->GetImageHeight());
  // Detection runs only when the profile wants it and the page's rotation is still unknown; a
  // rotation already set on the page is not questioned.
  const bool detect = profile->GetDetectOrientation() && m_rotation == XDocRotationUnknown;
  std::wstring errorText;
  bool ok = false;
  try {
    ok = RunEngineRecognition(image, profile, detect, errorText, this);
  } catch (...) {
    image->Release();
    // An exception can leave a line half read, with its words still in m_lineWords.
    ReleaseLineWords();
    throw;
  }
  image->Release();
  if (!ok) {
    ReleaseLineWords();
    ShutdownEngine();
    throw PageRecognizerExceptionRecoStar(RecoStarError::kRecognizeFailed, errorText);
  }
  bool rotated = false;
  if (detect && m_rotation != XDocRotationUnknown && m_rotation != XDocRotationNone) {
    bool cancel = false;
    if (callback_ != nullptr) {
      callback_->OnRotate(index, static_cast<eRotationType>(m_rotation), &cancel, &m_retryRequested);
    }
    // The profile is asked again because the callback may have switched detection off since detect
    // was computed. The page is turned only if the callback neither cancelled nor asked for a
    // retry.
    if (profile->GetDetectOrientation() && !cancel && !m_retryRequested) {
      imagePage->Rotate(m_rotation, true);
      rotated = true;
    }
  }
  // Words of a turned result that the page does not follow go back into the
  // frame of the page as it lies (a retry deletes them anyway).
  if (!rotated && !m_retryRequested) UnturnWords(documentPage);
  documentPage->SetOCRPerformed(true);
  return 0;
}

// Turns word boxes from the detected orientation back to the page's own. For a 1000 by 2000 page
// found at 90 degrees, the result frame is 2000 by 1000, so the transform is made with 270 degrees
// and those swapped sizes. At 180 degrees the sizes stay as they are.
void PageRecognizerRecoStar::UnturnWords(XDocPage* page) {
  if (m_degrees != 90 && m_degrees != 180 && m_degrees != 270) return;
  const bool quarter = m_degrees != 180;
  RecoStar::ResultTransform back;
  RecoStar::MakeResultTransform(360 - m_degrees, quarter ? m_imageHeight : m_imageWidth,
                                quarter ? m_imageWidth : m_imageHeight, back);
  for (unsigned int i = 0; i < page->GetWordCount(); ++i) {
    XDocWord* word = page->GetWord(i);
    // An empty box has no last pixel, so the corner computed below would fall before its first
    // one.
    if (word->GetWidth() <= 0 || word->GetHeight() <= 0) continue;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    RecoStar::TransformPoint(back, word->GetLeft(), word->GetTop(), x1, y1);
    // Corners are inclusive: left 10 and width 5 reach to 14. Turning can swap the corners, so the
    // smaller and larger values are picked afterwards and 1 is added to get the size back.
    RecoStar::TransformPoint(back, word->GetLeft() + word->GetWidth() - 1,
                             word->GetTop() + word->GetHeight() - 1, x2, y2);
    word->SetLeft(std::min(x1, x2));
    word->SetTop(std::min(y1, y2));
    word->SetWidth(std::max(x1, x2) - std::min(x1, x2) + 1);
    word->SetHeight(std::max(y1, y2) - std::min(y1, y2) + 1);
  }
}

void PageRecognizerRecoStar::ReleaseLineWords() {
  for (XDocWord* word : m_lineWords) word->Release();
  // Clearing the list keeps a later call, such as the one in the destructor, from releasing the
  // same words again.
  m_lineWords.clear();
}

// Result walk ---------------------------------------------------------------

void PageRecognizerRecoStar::StoreWord() {
  // AddCharacterToWord appends right after this call without resetting the word fields, so the
  // next word builds on whatever the helper leaves in them.
  RecogTools::StoreTempWordWithConf(m_lineWords, m_wordText, m_wordLeft, m_wordTop, m_wordRight,
                                    m_wordBottom, m_wordConfidence, false);
}

// Starts the box inside out, with the high value at left and top and the low one at right and
// bottom, so that the first character sets all four sides.
void PageRecognizerRecoStar::OnStartLine(int32_t /*line*/) {
  ReleaseLineWords();
  m_wordText.clear();
  m_wordLeft = RecogTools::kEmptyHigh;
  m_wordTop = RecogTools::kEmptyHigh;
  m_wordRight = RecogTools::kEmptyLow;
  m_wordBottom = RecogTools::kEmptyLow;
  m_wordConfidence = RecogTools::kStartConfidence;
  m_newWordPending = false;
}

// No further word start follows the last word of a line, so it is stored here before the line goes
// to the page.
void PageRecognizerRecoStar::OnEndLine() {
  StoreWord();
  RecogTools::StoreTempWordsToPage(m_lineWords, m_currentPage, m_correctSplitNumbers);
}

// Only notes the start. The previous word is stored when the next ordinary or rejected character
// arrives, or at once by a separator, which then clears the note.
void PageRecognizerRecoStar::OnStartWord(int32_t /*word*/) { m_newWordPending = true; }

void PageRecognizerRecoStar::OnCharacter(wchar_t code, int32_t left, int32_t top, int32_t right,
                                         int32_t bottom, double confidence, bool rejected) {
  // Tested first, so a rejected character never splits a word, even if its code is a separator. It
  // joins the word with the fixed code and confidence for rejects.
  if (rejected) {
    AddCharacterToWord(kRejectedCode, left, top, right, bottom, kRejectedConfidence);
  } else if (RecogTools::IsSeparatorW(code, m_wordSeparators)) {
    // A separator is a word of its own.
    StoreWord();
    m_wordText.assign(1, code);
    m_wordLeft = left;
    m_wordTop = top;
    m_wordRight = right;
    m_wordBottom = bottom;
    m_wordConfidence = confidence;
    StoreWord();
    // The separator has already closed the word before it. With "-" as separator, "ab-cd" gives
    // the three words "ab", "-" and "cd".
    m_newWordPending = false;
  } else {
    AddCharacterToWord(code, left, top, right, bottom, confidence);
  }
}

void PageRecognizerRecoStar::AddCharacterToWord(wchar_t code, int32_t left, int32_t top, int32_t right,
                                                int32_t bottom, double confidence) {
  if (m_newWordPending) {
    StoreWord();
    m_newWordPending = false;
  }
  m_wordText += code;
  // A word is only as certain as its weakest character: after 0.9, 0.4 and 0.8 it stands at 0.4,
  // provided the start value is not lower.
  if (m_wordConfidence > confidence) m_wordConfidence = confidence;
  RecogTools::BoundingRectangle(left, top, right, bottom, m_wordLeft, m_wordTop, m_wordRight, m_wordBottom);
}

// Keeps the result in two forms: UnturnWords needs the angle, while RecognizePageImage uses the
// rotation type for the callback and for turning the page.
void PageRecognizerRecoStar::OnOrientation(int32_t degrees) {
  m_degrees = degrees;
  m_rotation = RotationOfAngle(degrees);
}

}  // namespace Tarn
