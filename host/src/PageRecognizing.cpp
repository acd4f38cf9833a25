// The host's page recognition service (see PageRecognizing.h).
#include "tarn/PageRecognizing.h"

#include "internal/RecognizerSession.h"
#include "internal/ReleaseBody.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Image.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileRegistry.h"
#include "tarn/Recognizer.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocument.h"

namespace Tarn {

PageRecognizing* PageRecognizing::Create() { TARN_CREATE_BODY(PageRecognizing); }
int32_t PageRecognizing::AddRefCount() { return detail::AddRef(refCount_); }
int32_t PageRecognizing::Release() { TARN_RELEASE_BODY(); }

namespace {

// A document of one page that shows the image.
XDocument* DocumentOf(Image* image, XDocRotationType rotation) {
  // The caller receives the document's reference and must release it.
  XDocument* document = XDocument::Create();
  CDocPage* page = document->GetCDocument()->AddPage();
  page->SetImage(image);
  page->SetRotation(rotation);
  XDocRepresentation* representation = XDocRepresentation::Create();
  document->AddRepresentation(representation);
  // Gives up the reference from Create, leaving the representation to the document.
  representation->Release();
  return document;
}

}  // namespace

int32_t PageRecognizing::Recognize(Image* image, PageRecogProfile* profile, int32_t /*page*/,
                                   XDocRotationType rotation, XDocument*& result, std::wstring& error) {
  // Cleared before any check, so the caller finds null after every failure, whether by code or by
  // exception.
  result = nullptr;
  if (image == nullptr || profile == nullptr) {
    error = L"invalid page recognition arguments";
    return kErrorArgument;
  }
  PageRecognizer* recognizer = profile->CreateRecognizer();
  if (recognizer == nullptr) {
    error = L"the profile created no recognizer";
    return kErrorNoRecognizer;
  }
  // Declared outside the try block so that the handlers and the code after it can still release
  // the document.
  XDocument* document = nullptr;
  // Stays in force until the recognizer has returned a code of its own.
  int32_t code = kErrorRecognizer;
  {
    // The inner block ends the session before the document is handed over or, after a failure
    // code, released.
    detail::RecognizerSession<PageRecognizer> session(recognizer);
    try {
      document = DocumentOf(image, rotation);
      recognizer->SetCallback(callback_);
      session.Init();
      // Page 0, whatever page number the caller gave, because the document built here has just one
      // page.
      code = recognizer->Recognize(document, profile, 0);
      session.Deinit();
    } catch (const BaseException& failure) {
      error = failure.GetErrorDescription();
      // Set again because Deinit may throw after Recognize has already stored a success code.
      code = kErrorRecognizer;
    } catch (...) {
      // Other exceptions go on to the caller, who gets no document, so it must be released here.
      if (document != nullptr) document->Release();
      throw;
    }
  }
  // Every negative code becomes kErrorRecognizer, and zero or more counts as success and is
  // returned as 0. A description taken from an exception is kept; the general text only fills an
  // empty one.
  if (code < 0) {
    if (document != nullptr) document->Release();
    if (error.empty()) error = L"the recognizer failed";
    return kErrorRecognizer;
  }
  // The caller now owns the document's reference.
  result = document;
  return 0;
}

PageRecogProfile* PageRecognizing::CreatePageProfileByName(const std::wstring& classname) {
  return PageRecogProfileRegistry::GetInstance().CreateProfileByClassname(classname);
}

}  // namespace Tarn
