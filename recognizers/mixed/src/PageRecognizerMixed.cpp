/*
 * Runs the mixed-print engine over one page or a whole document and stores the outcome. Recognize
 * settles the representation and the two print profiles once, then hands the wanted pages to
 * RecognizePage, which prepares working copies, calls the engine and repeats the pass when the
 * page's rotation changed. The copies live across the passes and are turned between them, so a
 * turn has to reach each copy alike. Images are reference counted and kept in Held objects, so
 * that an exception gives them back too.
 */
#include "PageRecognizerMixed.h"

#include <new>

#include "Resources.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/LinesDetection.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/PageRecognizerExceptionMixed.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Format.h"

namespace Tarn {
namespace {

[[noreturn]] void ThrowArgument() { throw PageRecognizerExceptionMixed(MixedError::kArgument); }

int32_t Degrees(XDocRotationType rotation) {
  switch (rotation) {
    case XDocRotationClockwise: return 90;
    case XDocRotationUpsideDown: return 180;
    case XDocRotationCounterclockwise: return 270;
    default: return 0;
  }
}

// Expects a turn already brought into the range 0 to 359; 0 and any value that is not a quarter
// turn mean no turn.
eRotationInfo TurnOfDegrees(int32_t degrees) {
  switch (degrees) {
    case 90: return RI_Right90;
    case 180: return RI_180;
    case 270: return RI_Left90;
    default: return RI_None;
  }
}

// Holds one reference on an image (null allowed).
struct Held {
  // Copying is ruled out below because two holders of one reference would release it twice.
  Image* image = nullptr;
  Held() = default;
  explicit Held(Image* adopted) : image(adopted) {}
  ~Held() {
    if (image != nullptr) image->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Works in place on the image. Detection has to come before selection, and selection before
// removal, since each step uses the result of the last. Dotted horizontal lines and combs are left
// out of the search, and the minimum line length is set to 9 mm. The detector is released on the
// normal way and on an exception.
void RemoveFormLines(Image* image) {
  LinesDetection* lines = LinesDetection::Create();
  try {
    lines->SetDetectHorLines(true);
    lines->SetDetectVerLines(true);
    lines->SetDetectHorDotLines(false);
    lines->SetDetectHorCombs(false);
    lines->SetDetectVerCombs(false);
    lines->SetMinHorRunLenMM(5.0);
    lines->SetMinVerRunLenMM(5.0);
    lines->SetMinHorLineLenMM(9.0);
    lines->SetMinVerLineLenMM(9.0);
    lines->SetMaxHorLineWidthMM(30.0);
    lines->SetMaxVerLineWidthMM(30.0);
    lines->DetectLines(image, 0, 0, static_cast<int32_t>(image->GetImageWidth()),
                       static_cast<int32_t>(image->GetImageHeight()));
    lines->SelectAllHLinesForDeletion(true);
    lines->SelectAllVLinesForDeletion(true);
    lines->RemoveSelectedLinesFromImage(image);
  } catch (...) {
    lines->Release();
    throw;
  }
  lines->Release();
}

}  // namespace

const std::wstring& PageRecognizerMixed::ClassName() { return PageRecogProfileMixed::ClassName(); }

std::wstring& PageRecognizerMixed::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecognizerMixed::Description() {
  static std::wstring description;
  return description;
}

// The constructor is protected, so a local derived type is needed to reach it from here.
PageRecognizerMixed* PageRecognizerMixed::Create() {
  struct Made : PageRecognizerMixed {};
  PageRecognizerMixed* recognizer = new (std::nothrow) Made();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  recognizer->AddRefCount();
  return recognizer;
}

PageRecognizerMixed::PageRecognizerMixed() {
  if (DisplayName().empty()) DisplayName() = MixedString(MixedText::kRecognizerDisplayName);
  if (Description().empty()) Description() = MixedString(MixedText::kRecognizerDescription);
}

PageRecognizerMixed::~PageRecognizerMixed() { Deinit(); }

void PageRecognizerMixed::GetVersion(std::wstring& engine, std::wstring& build) {
  engine = L"1.0";
  build = L"5,5,4502";
}

// A page of -1 means the whole document; any other value selects the page with that zero-based
// index, and an index outside the document matches nothing, so that no page is recognised and 0 is
// still returned. The cast also yields null for a null profile, which makes one test cover both
// cases.
int32_t PageRecognizerMixed::Recognize(XDocument* document, PageRecogProfile* profile, int32_t page) {
  auto* mixed = dynamic_cast<PageRecogProfileMixed*>(profile);
  if (mixed == nullptr || document == nullptr) ThrowArgument();
  CDocument* images = document->GetCDocument();
  if (images == nullptr) ThrowArgument();

  XDocRepresentation* representation = nullptr;
  if (document->GetRepresentationCount() > 0) {
    representation = document->GetRepresentation(0);
  } else {
    representation = XDocRepresentation::Create();
    representation->SetName(m_name);
    document->AddRepresentation(representation);
    representation->Release();  // the document holds its own reference
  }

  RecogProfile* machinePrint = mixed->GetProfileForRecognizeOutProcMachinePrint();
  RecogProfile* handPrint = mixed->GetProfileForRecognizeOutProcHandPrint();
  // The callback gets the address of a pointer that already holds the profile prepared for
  // out-of-process use. If it leaves the pointer alone, that profile stays in force; without a
  // callback it is the sole source.
  if (callback_ != nullptr) {
    callback_->OnGetRecogProfileByID(mixed->GetMachinePrintProfileID(), &machinePrint);
    callback_->OnGetRecogProfileByID(mixed->GetHandPrintProfileID(), &handPrint);
  }

  const int32_t pageCount = static_cast<int32_t>(document->GetPageCount());
  for (int32_t i = 0; i < pageCount; ++i) {
    if (page != -1 && page != i) continue;
    XDocPage* documentPage = document->GetPage(static_cast<unsigned int>(i));
    CDocPage* imagePage = images->GetPage(i);
    if (documentPage == nullptr || imagePage == nullptr) ThrowArgument();
    // A page skipped here gets neither the start nor the end notice.
    if (!IsOCRNeeded(imagePage->GetSuppressOCR(), imagePage->GetExecuteOCR(), page)) continue;
    bool flag = false;
    if (callback_ != nullptr) callback_->OnStartPageProcessing(i, pageCount, &flag);
    int percent = 0;
    if (RecognizePage(representation, documentPage, imagePage, i, mixed, machinePrint, handPrint, percent)) {
      const std::wstring key = tarn::platform::FormatW(L"PercentageHP_Page%d", i);
      const std::wstring value = tarn::platform::FormatW(L"%d", percent);
      // A second run over the same document replaces the value instead of adding another under the
      // same key. Page 2 with a share of 37 gives "PercentageHP_Page2" the text "37".
      if (document->XValueExists(key)) document->SetXValue(key, value);
      else document->AddXValue(key, value, true);
    }
    if (callback_ != nullptr) callback_->OnEndPageProcessing(i, pageCount, &flag);
  }
  representation->AnalyzeLines();
  return 0;
}

bool PageRecognizerMixed::RecognizePage(XDocRepresentation* representation, XDocPage* page, CDocPage* imagePage,
                                        int32_t index, PageRecogProfileMixed* profile,
                                        RecogProfile* machinePrintProfile, RecogProfile* handPrintProfile,
                                        int& percent) {
  if (page == nullptr || imagePage == nullptr || representation == nullptr) ThrowArgument();
  bool detectOrientation = profile->GetDetectOrientation();
  Image* original = imagePage->GetImage();
  if (original == nullptr) return false;
  // The page's own image may be given back during a pass (UnloadImage); the
  // recognizer keeps it for the turn of a later pass.
  Held kept(original);
  // Held adopts a pointer without counting it, so the reference that its destructor gives back is
  // taken here.
  original->AddRefCount();

  // A null pointer here tells the engine that form lines are not to stay in the machine print.
  Held unprocessed(profile->GetRemoveLines() ? nullptr : original->Clone(true));
  Held pageCopy(original->Clone(true));
  // Cloned before binarizing, so that pageCopy keeps the full image while this copy alone loses
  // its depth and its lines.
  Held lineFree(pageCopy.image->Clone(true));
  lineFree.image->BinarizeWithNivra();
  if (!lineFree.image->IsBinary()) return false;
  // The old items go only once the page can be recognised.
  representation->DeleteAllItemsOnPage(index);
  RemoveFormLines(lineFree.image);

  // Passes are numbered 0 to 2. A pass that leaves the rotation unchanged ends the loop; the third
  // ends it in any case, and its items stay even if it turned the page again.
  for (int pass = 0;; ++pass) {
    const XDocRotationType before = page->GetRotation();
    std::wstring error;
    if (!m_engine.Recognize2(page, imagePage, index, unprocessed.image, pageCopy.image, lineFree.image, profile,
                             machinePrintProfile, handPrintProfile, detectOrientation, percent, error, callback_))
      throw PageRecognizerExceptionMixed(MixedError::kRecognizeFailed, error);
    const XDocRotationType after = page->GetRotation();
    if (after == before || pass >= 2) break;

    // The items of the finished pass were placed for the old rotation and would otherwise stand
    // beside those of the next pass.
    representation->DeleteAllItemsOnPage(index);
    imagePage->UnloadImage();
    // The copies already carry the turns of earlier passes, so they need just the step from the
    // old rotation to the new one. From 270 to 0 degrees the difference is -270, plus 360 gives
    // 90, a right turn.
    int32_t difference = Degrees(after) - Degrees(before);
    if (difference < 0) difference += 360;
    const eRotationInfo turn = TurnOfDegrees(difference);
    // Asking again after the unload shows whether the page can supply an image by itself; if it
    // can, just the working copies are turned here.
    if (imagePage->GetImage() != nullptr) {
      pageCopy.image->RotateImage(turn);
      if (lineFree.image != pageCopy.image) lineFree.image->RotateImage(turn);
      if (unprocessed.image != nullptr) unprocessed.image->RotateImage(turn);
    } else {
      // The page gets the image it started with, turned to lie as found;
      // the working copies lie as before this pass and turn by the
      // difference, so that every pass sees the page the same way.
      Held copy(kept.image->Clone(true));
      // The kept image is never turned, so its clone takes the full rotation and not the
      // difference. Starting from 0, passes that report 90 and then 180 turn the working copies by
      // 90 twice, but this clone by 180 at once.
      copy.image->RotateImage(TurnOfDegrees(Degrees(after)));
      imagePage->SetImage(copy.image);
      pageCopy.image->RotateImage(turn);
      if (lineFree.image != pageCopy.image) lineFree.image->RotateImage(turn);
      if (unprocessed.image != nullptr) unprocessed.image->RotateImage(turn);
    }
    // The images now lie as the recognition found them, so later passes are not asked to look for
    // the orientation again.
    detectOrientation = false;
  }
  // Reached after a complete run alone: an engine failure has thrown before this, and the early
  // returns leave the mark untouched.
  page->SetOCRPerformed(true);
  return true;
}

}  // namespace Tarn
