/*
 * Runs the pages of a document through the engine and stores the words found in the document's
 * first representation. Recognize checks its arguments, finds or creates that representation and
 * picks the pages; RecognizePage then handles one page, from its image to the stored words. Wrong
 * arguments and engine failures both leave as PageRecognizerExceptionA2iADR, which ends the run at
 * that page. Line analysis follows once, after the last page.
 */
#include "PageRecognizerA2iADR.h"

#include <new>

#include "internal/Resources.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileA2iADR.h"
#include "tarn/PageRecognizerCallback.h"
#include "tarn/RecogTools.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/platform/Text.h"

namespace Tarn {
namespace {

[[noreturn]] void ThrowArgument() { throw PageRecognizerExceptionA2iADR(A2iADRError::kArgument); }

// Releases the words a failed page leaves behind.
struct WordList {
  // Each pointer stands for one reference, which the destructor gives back on every way out of the
  // scope, a thrown exception included.
  std::vector<XDocWord*> words;
  ~WordList() {
    for (XDocWord* w : words) w->Release();
  }
};

}  // namespace

const std::wstring& PageRecognizerA2iADR::ClassName() { return PageRecogProfileA2iADR::ClassName(); }

std::wstring& PageRecognizerA2iADR::DisplayName() {
  static std::wstring name;
  return name;
}

std::wstring& PageRecognizerA2iADR::Description() {
  static std::wstring description;
  return description;
}

// Returns the recognizer with one reference that belongs to the caller, as the profile's
// CreateRecognizer passes it on.
PageRecognizerA2iADR* PageRecognizerA2iADR::Create() {
  PageRecognizerA2iADR* recognizer = new (std::nothrow) PageRecognizerA2iADR();
  if (recognizer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  recognizer->AddRefCount();
  return recognizer;
}

// The first recognizer made fills the shared texts; they are separate from the profile's, with
// string ids 103 and 104.
PageRecognizerA2iADR::PageRecognizerA2iADR() : representationName_(L"A2iADR") {
  if (DisplayName().empty()) DisplayName() = A2iADRString(A2iADRText::kRecognizerDisplayName);
  if (Description().empty()) Description() = A2iADRString(A2iADRText::kRecognizerDescription);
}

void PageRecognizerA2iADR::GetVersion(std::wstring& engine, std::wstring& build) {
  engine = L"3.0 R3";
  build = tarn::platform::FromAnsi("5,5,4502");
}

// A pageNumber of -1 takes every page, another value only the page with that zero-based index. A
// number beyond the last page matches nothing, and the call still analyses the lines and returns
// 0. The cast refuses profiles of other classes as well as null.
int32_t PageRecognizerA2iADR::Recognize(XDocument* document, PageRecogProfile* profile, int32_t pageNumber) {
  auto* cursive = dynamic_cast<PageRecogProfileA2iADR*>(profile);
  if (cursive == nullptr || document == nullptr) ThrowArgument();
  XDocRepresentation* representation = nullptr;
  if (document->GetRepresentationCount() > 0) {
    representation = document->GetRepresentation(0);
  } else {
    representation = XDocRepresentation::Create();
    representation->SetName(representationName_);
    document->AddRepresentation(representation);
    representation->Release();  // the document holds its own reference
  }
  CDocument* images = document->GetCDocument();
  if (images == nullptr) ThrowArgument();
  const int32_t count = static_cast<int32_t>(images->GetPageCount());
  for (int32_t i = 0; i < count; ++i) {
    if (pageNumber != -1 && pageNumber != i) continue;
    CDocPage* imagePage = images->GetPage(i);
    // The representation can have fewer pages than the image document. The null page is passed on,
    // and RecognizePage answers it with the argument exception.
    XDocPage* page = static_cast<unsigned>(i) < representation->GetPageCount()
                         ? representation->GetPage(static_cast<unsigned>(i))
                         : nullptr;
    if (imagePage == nullptr) ThrowArgument();
    // The page's own suppress and execute settings are weighed together with the requested page
    // number. A skipped page keeps its items and gives no callback.
    if (!IsOCRNeeded(imagePage->GetSuppressOCR(), imagePage->GetExecuteOCR(), pageNumber)) continue;
    bool cancel = false;
    if (callback_ != nullptr) callback_->OnStartPageProcessing(i, count, &cancel);
    // Clearing comes before recognition, so a second run over the same page does not add its words
    // to the earlier ones.
    representation->DeleteAllItemsOnPage(i);
    RecognizePage(page, imagePage, cursive);
    if (callback_ != nullptr) callback_->OnEndPageProcessing(i, count, &cancel);
  }
  representation->AnalyzeLines();
  return 0;
}

// A page without an image counts as done: it returns 0, but is not marked as OCR performed.
int32_t PageRecognizerA2iADR::RecognizePage(XDocPage* page, CDocPage* imagePage, PageRecogProfileA2iADR* profile) {
  if (page == nullptr || imagePage == nullptr || profile == nullptr) ThrowArgument();
  Image* image = imagePage->GetImage();
  if (image == nullptr) return 0;
  // The extra reference keeps the image alive while the engine works on it, and Drop returns it on
  // every exit, also when the engine's failure is thrown.
  image->AddRefCount();
  struct Drop {
    Image* image;
    ~Drop() { image->Release(); }
  } drop{image};
  WordList list;
  std::wstring errorText;
  if (!engine_.RecognizeImage(image, profile, profile->GetDetectOrientation(), list.words, errorText))
    throw PageRecognizerExceptionA2iADR(A2iADRError::kRecognizeFailed, errorText);
  // Reached only after the engine reported success, so a failed page stores no words and does not
  // get the performed mark below.
  RecogTools::StoreTempWordsToPage(list.words, page, false);
  page->SetOCRPerformed(true);
  return 0;
}

}  // namespace Tarn
