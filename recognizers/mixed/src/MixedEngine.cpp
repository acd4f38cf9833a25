/*
 * Splits a scanned page into machine print and hand print with an external detector library, sends
 * the parts to page or zone recognizers and gathers words and boxes on one XDocPage. Recognize2
 * takes the process-wide lock and hands over to RecognizeLocked, which checks the formats, runs a
 * freshly loaded detector on the line-free image, derives the two images from its masks with the
 * mask algebra, then reads machine print before hand print. The detector binding is shared by the
 * whole process and touched only under that lock. The recognizers report a page turn through
 * OnRotate while they run, and the later steps depend on what it stored. The line-free image may
 * be inverted for the detector, and the mask steps need it in that state, so its polarity is
 * restored only after them.
 */
#include "MixedEngine.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "MaskAlgebra.h"
#include "Resources.h"
#include "handprint/HandPrintSense.h"
#include "tarn/CDocPage.h"
#include "tarn/CDocument.h"
#include "tarn/Exceptions.h"
#include "tarn/Image.h"
#include "tarn/PageRecogProfileFR.h"
#include "tarn/PageRecogProfileRecoStar.h"
#include "tarn/PageRecognizing.h"
#include "tarn/RecogProfile.h"
#include "tarn/RecogProfileMixed.h"
#include "tarn/XDocBox.h"
#include "tarn/XDocChar.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocPage.h"
#include "tarn/XDocRepresentation.h"
#include "tarn/XDocWord.h"
#include "tarn/XDocument.h"
#include "tarn/ZoneRecognizing.h"
#include "tarn/platform/Environment.h"
#include "tarn/platform/Format.h"
#include "tarn/platform/Module.h"

namespace Tarn {
namespace {

using InitFunction = int32_t (*)(const char*);
using DetectFunction = int32_t (*)(image_record, int32_t, int32_t*, hand_print_region*, int32_t*, image_record*,
                                   image_record*, image_record*);
using ShutdownFunction = void (*)();

// The process-wide detector binding. Constant-initialised; reached only
// under g_engineLock.
struct DetectorBinding {
  // True only after the library was loaded, its three entry points were found and its init
  // returned 0, so a true value means the pointers below can be called.
  bool loaded = false;
  HMODULE module = nullptr;
  InitFunction init = nullptr;
  DetectFunction detect = nullptr;
  ShutdownFunction shutdown = nullptr;
};
constinit DetectorBinding g_detector;
// Recursive because Recognize2 holds it for the whole pass while LoadDetector and UnloadDetector
// lock it again on the same thread; a plain mutex would deadlock there.
constinit std::recursive_mutex g_engineLock;

const wchar_t kFrClassName[] = L"RECOG_PAGE_OCR_FR";
const wchar_t kDetectorFolder[] = L"\\Zelkor\\HandPrintSense\\";
const wchar_t kDetectorFile[] = L"HandPrintSense.dll";

// Holds one reference on an image.
struct ImageHold {
  // Takes over a reference the caller already has, such as the one from Clone, and adds none. An
  // image put into two holders needs an AddRefCount first. Null means nothing to release.
  Image* image = nullptr;
  ImageHold() = default;
  explicit ImageHold(Image* adopted) : image(adopted) {}
  ~ImageHold() {
    if (image != nullptr) image->Release();
  }
  // A copied holder would release the same single reference twice.
  ImageHold(const ImageHold&) = delete;
  ImageHold& operator=(const ImageHold&) = delete;
};

// A 1-bit image record over an image's rows.
struct BitonalRecord {
  // The record points into this table, and the table into the image's pixels, so both must stay
  // alive and in place until the detector call is over.
  std::vector<uint8_t*> rows;
  image_record record{};
  void Build(Image* image) {
    MixedEngine::BuildRowTable(image->GetData(), rows, image->GetByteWidth(), image->GetImageHeight());
    record.pixels = nullptr;
    record.rows = rows.data();
    record.width = static_cast<int32_t>(image->GetImageWidth());
    record.height = static_cast<int32_t>(image->GetImageHeight());
    record.bytes_per_row = static_cast<int32_t>(image->GetByteWidth());
    record.samples_per_pixel = 1;
    record.bits_per_pixel = 1;
    record.x_dpi = static_cast<int32_t>(image->GetXResolution());
    record.y_dpi = static_cast<int32_t>(image->GetYResolution());
    record.reserved = 0;
  }
};

// Inverts the line-free image back on every way out once it was inverted
// for the detector.
class PolarityRestore {
 public:
  // Borrows the image without taking a reference, so the image must outlive this object.
  explicit PolarityRestore(Image* image) : image_(image) {}
  ~PolarityRestore() { Restore(); }
  PolarityRestore(const PolarityRestore&) = delete;
  PolarityRestore& operator=(const PolarityRestore&) = delete;
  // To be called once at most: the flag remembers one inversion, not a count.
  void Invert() {
    image_->Invert();
    inverted_ = true;
  }
  bool Inverted() const { return inverted_; }
  // Clearing the flag makes a second call do nothing, so the destructor leaves the image alone
  // after an explicit restore and still repairs it on an early return or exception.
  void Restore() {
    if (inverted_) image_->Invert();
    inverted_ = false;
  }

 private:
  Image* image_;
  bool inverted_ = false;
};

// The byte width serves as the stride, so rows lie back to back and the 1-bit mask operations can
// treat a plane as one run of bytes.
mixed::Plane PlaneOf(Image* image) { return {image->GetData(), image->GetByteWidth()}; }
mixed::ConstPlane ConstPlaneOf(const Image* image) { return {image->GetData(), image->GetByteWidth()}; }

// 1-bit, 8-bit grey and 24-bit colour pass. The mask algebra has forms for just these: whole-byte
// operations for 1-bit rows, and 1 or 3 bytes per pixel otherwise.
bool SupportedFormat(const Image* image) {
  const int samples = image->GetSamplesPerPixel();
  const int bits = image->GetBitsPerSample();
  return (samples == 1 && bits == 1) || (samples == 1 && bits == 8) || (samples == 3 && bits == 8);
}

// A copy of `source` made as the engine hands images to a service: an image
// of the layout of `layout` with the whole of `source` copied in.
Image* CopyForService(const Image* layout, const Image* source) {
  // The caller owns the returned reference.
  Image* copy = layout->Clone(false);
  try {
    copy->CopyRect(source, 0, 0, 0, 0, static_cast<int32_t>(layout->GetImageWidth()),
                   static_cast<int32_t>(layout->GetImageHeight()));
  } catch (...) {
    // No holder has the copy yet, so it is given back here before the exception travels on.
    copy->Release();
    throw;
  }
  return copy;
}

// Runs one page recognition and appends the words of its result to `page`.
// False, with the service's text (or the exception's), when it fails.
bool RecognizePageWith(Image* image, PageRecogProfile* profile, int32_t pageIndex, XDocRotationType rotation,
                       PageRecognizerCallback* callback, XDocPage* page, std::wstring& error) {
  PageRecognizing* service = PageRecognizing::Create();
  XDocument* result = nullptr;
  bool ok = false;
  try {
    service->SetCallback(callback);
    const int32_t code = service->Recognize(image, profile, pageIndex, rotation, result, error);
    // Success needs both a zero code and a result. A result without images, representations or
    // pages still counts as success and simply adds no words.
    if (code == 0 && result != nullptr) {
      ok = true;
      CDocument* images = result->GetCDocument();
      if (images != nullptr && images->GetPageCount() > 0 && result->GetRepresentationCount() > 0) {
        XDocRepresentation* representation = result->GetRepresentation(0);
        if (representation->GetPageCount() > 0) {
          XDocPage* found = representation->GetPage(0);
          for (unsigned int i = 0; i < found->GetWordCount(); ++i) page->AddNewWord(found->GetWord(i));
        }
      }
    } else if (error.empty()) {
      // Fills in a text only when the service left none. A zero code without a result also ends
      // here and reads "page recognition failed (0)".
      error = tarn::platform::FormatW(L"page recognition failed (%d)", code);
    }
  } catch (const BaseException& e) {
    error = e.GetErrorDescription();
    ok = false;
  } catch (const std::exception&) {
    error = L"page recognition failed with an unknown error";
    ok = false;
  }
  // The result is released only after its words have been handed to the page.
  if (result != nullptr) result->Release();
  service->Release();
  return ok;
}

}  // namespace

void MixedEngine::OnRotate(int32_t page, eRotationType rotation, bool* keepFirst, bool* keepSecond) {
  // The outer callback goes first because it may write its answers through the two pointers, which
  // are read further down. Without an outer callback the values the service passed in count; a
  // null pointer counts as false.
  if (m_outerCallback != nullptr) m_outerCallback->OnRotate(page, rotation, keepFirst, keepSecond);
  // From here on RecognizeLocked skips the hand print that has not started, the boxes and the line
  // analysis.
  m_rotationReported = true;
  m_reportedRotation = static_cast<XDocRotationType>(rotation);
  m_keepRotation[0] = keepFirst != nullptr && *keepFirst;
  m_keepRotation[1] = keepSecond != nullptr && *keepSecond;
}

std::wstring MixedEngine::DetectorErrorName(int code) {
  switch (code) {
    case 0: return L"IP_SUCCESS";
    case -1: return L"IP_MEMORY_ALLOC_ERROR";
    case -2: return L"IP_FILE_OPEN_ERROR";
    case -3: return L"IP_BAD_DPI_ERROR";
    case -4: return L"IP_BAD_WIDTH_HEIGHT_ERROR";
    case -5: return L"IP_BAD_LINEWIDTH_ERROR";
    case -6: return L"IP_BAD_CHANNEL_ERROR";
    case -7: return L"IPL_ERROR";
    case -8: return L"IP_FILE_READ_ERROR";
    case -9: return L"IP_IMAGE_PARAM_ERROR";
    case -10: return L"IP_IMAGE_PROCESSING_ERROR";
    case -11: return L"IP_IMAGE_WRITE_ERROR";
    case -12: return L"UNKNOWN_FILETYPE";
    case -13: return L"IMAGE_DOES_NOT_EXIST";
    case -14: return L"BAD_FILE_FORMAT_INTERNALS";
    case -15: return L"BAD_FILE_TO_APPEND_TO";
    case -16: return L"CANNOT_APPEND_TO_FILETYPE";
    case -17: return L"BAD_PDF";
    case -18: return L"ENCRYPTED_APPEND_ERROR";
    case -19: return L"PDF_TOO_LARGE_TO_APPEND";
    case -66: return L"INCONSISTENT_BW_TRANSITIONS_ERROR";
    case -99: return L"IP_MMX_PROCESSING_ERROR";
    case -100: return L"IP_UNKNOWN_EXCEPTION";
    case -999: return L"IP_TIME_OUT_ERROR";
    default: return L"Unknown error";
  }
}

// Fills in the path even when it answers false, because LoadDetector names it in its error
// message. A path of kPathCapacity characters or more does not fit.
bool MixedEngine::DetectorPath(std::wstring& path) {
  path = tarn::platform::GetEnv(L"CommonProgramFiles").value_or(std::wstring());
  path += kDetectorFolder;
  path += kDetectorFile;
  return path.size() < kPathCapacity;
}

bool MixedEngine::LoadDetector(std::wstring& error) {
  std::lock_guard<std::recursive_mutex> lock(g_engineLock);
  // Repeated calls are cheap: a detector that is already running is kept and not initialised
  // again.
  if (g_detector.loaded) return true;
  std::wstring path;
  const bool fits = DetectorPath(path);
  // With a full path, this flag makes Windows look for the library's own dependencies in the
  // library's folder instead of the program's.
  HMODULE module = fits ? LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH) : nullptr;
  InitFunction init = nullptr;
  DetectFunction detect = nullptr;
  ShutdownFunction shutdown = nullptr;
  if (module != nullptr) {
    init = reinterpret_cast<InitFunction>(GetProcAddress(module, "Hand_Print_Sense_Init"));
    detect = reinterpret_cast<DetectFunction>(GetProcAddress(module, "Hand_Print_Sense"));
    shutdown = reinterpret_cast<ShutdownFunction>(GetProcAddress(module, "Hand_Print_Sense_Shutdown"));
  }
  // A path that is too long, a failed load and a missing entry point share this exit. A module
  // lacking one of the three functions is freed, so no half-usable binding is kept.
  if (module == nullptr || init == nullptr || detect == nullptr || shutdown == nullptr) {
    if (module != nullptr) FreeLibrary(module);
    error = MixedString(MixedText::kCouldNotLoad, path);
    return false;
  }
  const int32_t result = init("");
  if (result != 0) {
    // Nothing of a detector that did not start stays loaded.
    FreeLibrary(module);
    // The code is shown in hex and decimal: -3 gives "0xfffffffd=-3".
    error = MixedString(MixedText::kCouldNotInitialize,
                        tarn::platform::FormatW(L"Hand_Print_Sense_Init=0x%08x=%d", result, result));
    return false;
  }
  // Written in one go after the last check, so a failed load leaves the binding unloaded.
  g_detector = DetectorBinding{true, module, init, detect, shutdown};
  return true;
}

bool MixedEngine::UnloadDetector(std::wstring&) {
  std::lock_guard<std::recursive_mutex> lock(g_engineLock);
  // With nothing loaded this only resets the binding and still answers true. Shutdown has to run
  // before FreeLibrary, since its code lies in the module being freed.
  if (g_detector.module != nullptr) {
    if (g_detector.shutdown != nullptr) g_detector.shutdown();
    FreeLibrary(g_detector.module);
  }
  g_detector = DetectorBinding{};
  return true;
}

void MixedEngine::BuildRowTable(uint8_t* data, std::vector<uint8_t*>& rows, uint32_t bytesPerRow, uint32_t height) {
  rows.resize(height);
  // The row number is widened before the multiplication: 70000 rows of 70000 bytes make 4.9
  // billion, which would wrap in 32 bits.
  for (uint32_t r = 0; r < height; ++r) rows[r] = data + size_t(r) * bytesPerRow;
}

void MixedEngine::AddWordFromChars(XDocChars* characters, XDocPage* page) {
  // The word takes the bounds and text of the whole character run. The reference from Create is
  // given back once the page has the word.
  XDocWord* word = XDocWord::Create();
  word->SetLeft(characters->GetLeft());
  word->SetTop(characters->GetTop());
  word->SetWidth(characters->GetWidth());
  word->SetHeight(characters->GetHeight());
  word->SetPageIndex(page->GetIndexOnDocument());
  word->SetText(characters->GetText());
  page->AddNewWord(word);
  word->Release();
}

// Cuts a run of characters into words. Spaces end a word and are dropped; a separator ends a word
// and becomes a word of its own. With "-" as separator, "AB-1 2" gives "AB", "-", "1" and "2". The
// caller must release each returned item.
std::vector<XDocChars*> MixedEngine::SplitWords(XDocChars* characters, const std::wstring& separators) {
  std::vector<XDocChars*> words;
  XDocChars* current = nullptr;
  // Closes the open word if there is one, so leading, trailing and repeated spaces produce no
  // empty words.
  auto end = [&]() {
    if (current != nullptr) words.push_back(current);
    current = nullptr;
  };
  try {
    const int32_t count = static_cast<int32_t>(characters->GetCount());
    for (int32_t i = 0; i < count; ++i) {
      XDocChar* c = characters->GetItem(i);
      const std::wstring& text = c->GetText();
      // Only the first code unit of a character's text decides. The space test comes first, so a
      // space is dropped even if it is listed as a separator; a character with empty text joins
      // the current word.
      if (!text.empty() && text[0] == L' ') {
        end();
      } else if (!text.empty() && separators.find(text[0]) != std::wstring::npos) {
        end();
        current = XDocChars::Create();
        current->AppendItem(c);
        end();
      } else {
        if (current == nullptr) current = XDocChars::Create();
        current->AppendItem(c);
      }
    }
    end();
  } catch (...) {
    // The open word is not in the list yet, so it is released separately from the finished ones.
    if (current != nullptr) current->Release();
    for (XDocChars* w : words) w->Release();
    throw;
  }
  return words;
}

bool MixedEngine::Recognize2(XDocPage* page, CDocPage* imagePage, int32_t pageIndex, Image* unprocessedCopy,
                             Image* pageCopy, Image* lineFree, PageRecogProfileMixed* profile,
                             RecogProfile* machinePrintProfile, RecogProfile* handPrintProfile,
                             bool detectOrientation, int& handPercent, std::wstring& error,
                             PageRecognizerCallback* outerCallback) {
  // Held for the whole pass, recognizers included, because both the detector binding and this
  // engine's rotation fields must not change in between. Passes therefore run one after another
  // across the process.
  std::lock_guard<std::recursive_mutex> lock(g_engineLock);
  return RecognizeLocked(page, imagePage, pageIndex, unprocessedCopy, pageCopy, lineFree, profile,
                         machinePrintProfile, handPrintProfile, detectOrientation, handPercent, error,
                         outerCallback);
}

bool MixedEngine::RecognizeLocked(XDocPage* page, CDocPage* imagePage, int32_t pageIndex, Image* unprocessedCopy,
                                  Image* pageCopy, Image* lineFree, PageRecogProfileMixed* profile,
                                  RecogProfile* machinePrintProfile, RecogProfile* handPrintProfile,
                                  bool detectOrientation, int& handPercent, std::wstring& error,
                                  PageRecognizerCallback* outerCallback) {
  // 1. Format.
  if (!SupportedFormat(pageCopy) || lineFree->GetBitsPerSample() != 1 || lineFree->GetSamplesPerPixel() != 1) {
    // The line-free image must be 1-bit because it is the detector's input and the layout from
    // which both masks are cloned.
    error = MixedString(MixedText::kFeatureNotSupported);
    return false;
  }
  // 2. Detector.
  if (!LoadDetector(error)) return false;

  // 3. Profiles.
  bool recognizeMachine = false;
  bool recognizeHand = false;
  bool handAsPage = false;
  if (machinePrintProfile != nullptr) {
    // Machine print is read by a page recognizer only. The hand-print profile is freer: a page
    // type reads the page image, another type is used for zone recognition of the detected
    // regions.
    if (machinePrintProfile->GetType() != RECOG_TYPE_PAGE) {
      error = MixedString(MixedText::kFeatureNotSupported);
      return false;
    }
    recognizeMachine = true;
  }
  if (handPrintProfile != nullptr) {
    handAsPage = handPrintProfile->GetType() == RECOG_TYPE_PAGE;
    recognizeHand = true;
  }
  // In single mode one profile reads the whole page, so no masks or derived images are made and
  // the detector only supplies the percentage and the regions.
  const bool single = profile->GetUseSingleProfileOnly();
  const bool split = !single && (recognizeMachine || recognizeHand);
  const bool makeMachineImage = !single && recognizeMachine;
  // Keeping the lines needs the pixels of the unprocessed copy, so without one the line-free route
  // is taken whatever the profile says.
  const bool removeLines = profile->GetRemoveLines() || unprocessedCopy == nullptr;
  const bool bitonalPage = pageCopy->GetBitsPerSample() == 1;
  const size_t samples = pageCopy->GetSamplesPerPixel();

  // 4. Detector input.
  std::vector<hand_print_region> regions(kRegionCapacity, hand_print_region{});
  // Goes in as the room in the list and comes back as the number of regions found.
  int32_t regionCount = kRegionCapacity;
  PolarityRestore polarity(lineFree);
  // The detector and the mask algebra both read a cleared bit as ink, so an image of the opposite
  // polarity is inverted in place, and every later return undoes it through the guard.
  if (lineFree->GetPhotometricInterpretation() != PI_MinIsBlack) polarity.Invert();
  BitonalRecord lineFreeRecord;
  lineFreeRecord.Build(lineFree);

  // 5. Derived images.
  ImageHold machineImage;
  ImageHold firstMask;
  ImageHold secondMask;
  ImageHold handImage;
  BitonalRecord firstRecord;
  BitonalRecord secondRecord;
  if (split) {
    if (makeMachineImage) machineImage.image = pageCopy->Clone(false);
    firstMask.image = lineFree->Clone(false);
    // The detector writes its masks straight into the cloned images through these records.
    firstRecord.Build(firstMask.image);
    secondMask.image = lineFree->Clone(false);
    secondRecord.Build(secondMask.image);
    if (bitonalPage) {
      // On a 1-bit page the finished second mask already is the hand-print image, so both holders
      // share it. The extra reference pays for the second release.
      secondMask.image->AddRefCount();
      handImage.image = secondMask.image;
    } else {
      handImage.image = pageCopy->Clone(false);
    }
  }

  // 6-7. A detector fresh for this page, the detection, and the detector
  // given back whatever the detection did.
  std::wstring ignored;
  // The load in step 2 made a missing detector fail before any image was built. That instance is
  // now dropped, so each page is detected by a newly initialised one.
  if (g_detector.loaded) UnloadDetector(ignored);
  if (!LoadDetector(error)) return false;
  int32_t percent = 0;
  int32_t result = 0;
  bool failed = false;
  try {
    result = g_detector.detect(lineFreeRecord.record, 1, &percent, regions.data(), &regionCount,
                               split ? &firstRecord.record : nullptr, split ? &secondRecord.record : nullptr,
                               nullptr);
    if (result != 0) {
      error = MixedString(MixedText::kCouldNotRecognize, DetectorErrorName(result));
      failed = true;
    }
  } catch (const BaseException& e) {
    error = MixedString(MixedText::kDetectorFailed, e.GetErrorDescription());
    failed = true;
  } catch (...) {
    error = MixedString(MixedText::kDetectorUnknownError);
    failed = true;
  }
  // Runs before the failure check so that a failed detection gives the detector back as well.
  UnloadDetector(ignored);
  if (failed) return false;
  // The count comes from the library, and the loops below index the list with it; the clamp keeps
  // them inside its bounds.
  regionCount = std::clamp<int32_t>(regionCount, 0, kRegionCapacity);
  handPercent = percent;

  // 8. Single-profile choice.
  if (single) {
    // Reaching the minimum is enough for hand print: with a minimum of 20, 20 percent picks hand
    // print and 19 machine print. If the chosen side has no profile, nothing is read and only the
    // boxes are added.
    if (percent < profile->GetMinHandPrint()) recognizeHand = false;
    else recognizeMachine = false;
  }

  if (split) {
    // One height and one width serve all planes below, so the page copies and the line-free image
    // must have the same size.
    const uint32_t height = lineFree->GetImageHeight();
    const uint32_t width = pageCopy->GetImageWidth();
    const size_t maskBytes = lineFree->GetByteWidth();
    // 9. Every hand-print pixel as a cleared bit of the second mask.
    mixed::AndRows(PlaneOf(secondMask.image), ConstPlaneOf(firstMask.image), maskBytes, height);
    // A bit stays set only if both masks have it set: 0xF7 and 0xFD give 0xF5, with the hand-print
    // pixel of each cleared.
    const mixed::ConstPlane mask = ConstPlaneOf(secondMask.image);
    // 10. Machine-print image.
    if (machineImage.image != nullptr) {
      Image* out = machineImage.image;
      if (bitonalPage) {
        if (removeLines) {
          // The result has set bits for ink. A line-free byte 0x3F has ink in its two leftmost
          // pixels; with mask 0x7F the first is hand print, and NOT 0x3F AND 0x7F leaves 0x40, the
          // second alone.
          mixed::InkOutsideMask(PlaneOf(out), ConstPlaneOf(lineFree), mask, out->GetByteWidth(), height);
        } else {
          // Binarizing works in place, so it is done on a full clone and the caller's copy keeps
          // its pixels.
          ImageHold binarized(unprocessedCopy->Clone(true));
          binarized.image->BinarizeWithNivra();
          mixed::AndWithMask(PlaneOf(out), ConstPlaneOf(binarized.image), mask, out->GetByteWidth(), height);
        }
      } else if (removeLines) {
        // Reads cleared bits of the line-free image as ink, which holds only while it is still in
        // the detector's polarity.
        const mixed::ConstPlane lineFreePlane = ConstPlaneOf(lineFree);
        mixed::KeepInkOutsideMask(PlaneOf(out), ConstPlaneOf(pageCopy), &lineFreePlane, mask, samples, width,
                                  height);
      } else {
        // With no line-free plane the mask alone decides, so ruled lines and background outside
        // the hand print stay. The sample count is that of pageCopy, so the unprocessed copy must
        // have the same pixel layout.
        mixed::KeepInkOutsideMask(PlaneOf(out), ConstPlaneOf(unprocessedCopy), nullptr, mask, samples, width,
                                  height);
      }
    }
    // 11. Hand-print image, and the mask back in the page's polarity.
    if (!bitonalPage)
      mixed::KeepMaskedPixels(PlaneOf(handImage.image), ConstPlaneOf(pageCopy), mask, samples, width, height);
    // Must come after the last use of the mask above. On a 1-bit page this turns the shared
    // hand-print image too.
    if (polarity.Inverted()) secondMask.image->Invert();
  }
  // 12. The line-free image in its own polarity again.
  polarity.Restore();

  // 13. Rotation state of this pass.
  m_outerCallback = outerCallback;
  m_requestedRotation = detectOrientation ? XDocRotationUnknown : XDocRotationNone;
  // Cleared before a recognizer starts, or a turn reported for an earlier page would suppress this
  // page's hand print and boxes.
  m_rotationReported = false;
  m_keepRotation[0] = m_keepRotation[1] = false;

  // 14. Machine print.
  if (recognizeMachine) {
    ImageHold copy;
    Image* image = machineImage.image;
    if (single) {
      if (removeLines) {
        // The service gets a copy of its own, so pageCopy stays as it was.
        copy.image = CopyForService(pageCopy, pageCopy);
      } else {
        Image* current = imagePage->GetImage();
        // The unprocessed copy cannot be null here, since a null one forces removeLines.
        if (current == nullptr) current = unprocessedCopy;
        ImageHold full(current->Clone(true));
        copy.image = CopyForService(pageCopy, full.image);
      }
      image = copy.image;
    }
    if (!RecognizePageWith(image, static_cast<PageRecogProfile*>(machinePrintProfile), pageIndex,
                           m_requestedRotation, this, page, error))
      return false;
  }

  // 15. Hand print.
  if (recognizeHand && !m_rotationReported) {
    if (handAsPage) {
      ImageHold copy;
      Image* image = handImage.image;
      // In single mode the hand-print pass may look for the orientation itself. With split images
      // only the machine-print pass does, so an unknown rotation becomes none here.
      XDocRotationType rotation = m_requestedRotation;
      if (single) {
        copy.image = CopyForService(pageCopy, pageCopy);
        image = copy.image;
      } else if (rotation == XDocRotationUnknown) {
        rotation = XDocRotationNone;
      }
      if (!RecognizePageWith(image, static_cast<PageRecogProfile*>(handPrintProfile), pageIndex, rotation, this,
                             page, error))
        return false;
    } else if (regionCount > 0) {
      // The mixed profile's separators are the fallback; a machine-print profile of one of the two
      // classes below replaces them with its own.
      std::wstring separators = profile->GetWordSeparators();
      if (machinePrintProfile != nullptr) {
        if (machinePrintProfile->GetClassname() == kFrClassName) {
          if (auto* fr = dynamic_cast<PageRecogProfileFR*>(machinePrintProfile))
            separators = fr->GetWordSeparators();
        } else if (machinePrintProfile->GetClassname() == PageRecogProfileRecoStar::ClassName()) {
          if (auto* recoStar = dynamic_cast<PageRecogProfileRecoStar*>(machinePrintProfile))
            separators = recoStar->GetWordSeparators();
        }
      }
      // Both choices are back in the page's own polarity by now. The mask shows hand print only,
      // while the line-free image still holds the machine print inside a region.
      Image* zoneImage = single ? lineFree : secondMask.image;
      ZoneRecognizing* service = ZoneRecognizing::Create();
      XDocChars* characters = XDocChars::Create();
      bool ok = true;
      try {
        for (int32_t r = regionCount - 1; r >= 0 && ok; --r) {
          const hand_print_region& region = regions[size_t(r)];
          // The region's edges are inclusive: left 10 and right 19 make a width of 10. Regions one
          // pixel wide or high, or with reversed edges, are skipped here and in the box loop.
          const int32_t width = region.right - region.left + 1;
          const int32_t height = region.bottom - region.top + 1;
          if (width <= 1 || height <= 1) continue;
          // One collection serves all regions, so it is emptied first to keep an earlier region's
          // characters out of this one's words.
          characters->Clear();
          std::wstring text;
          std::wstring diagnostics;
          double confidence = 0.0;
          const int32_t code = service->Recognize(zoneImage, static_cast<ZoneRecogProfile*>(handPrintProfile),
                                                  region.left, region.top, width, height, text, confidence,
                                                  characters, true, &diagnostics);
          if (code != 0) {
            error = diagnostics.empty() ? tarn::platform::FormatW(L"zone recognition failed (%d)", code)
                                        : diagnostics;
            ok = false;
            break;
          }
          // Such a region adds no words but still gets its box below.
          if (confidence <= 0.0 || text.empty()) continue;
          std::vector<XDocChars*> words = SplitWords(characters, separators);
          for (XDocChars* w : words) {
            AddWordFromChars(w, page);
            w->Release();
          }
        }
      } catch (const BaseException& e) {
        error = e.GetErrorDescription();
        ok = false;
      } catch (const std::exception&) {
        error = L"zone recognition failed with an unknown error";
        ok = false;
      }
      characters->Release();
      service->Release();
      if (!ok) return false;
    }
  }

  // 16-17. Boxes and line analysis, or the reported rotation.
  if (!m_rotationReported) {
    // Boxes are added for the detected regions even if no hand print was read, for instance when
    // single mode chose machine print.
    for (int32_t r = regionCount - 1; r >= 0; --r) {
      const hand_print_region& region = regions[size_t(r)];
      const int32_t width = region.right - region.left + 1;
      const int32_t height = region.bottom - region.top + 1;
      if (width <= 1 || height <= 1) continue;
      XDocBox* box = XDocBox::Create();
      box->SetLeft(region.left);
      box->SetTop(region.top);
      box->SetWidth(width);
      box->SetHeight(height);
      box->SetPageIndex(page->GetIndexOnDocument());
      // A score of 51 gives tag 2, a score of 50 gives tag 1.
      box->SetLongTag(region.score > 50 ? 2 : 1);
      box->SetStartLine(-1);
      box->SetEndLine(-1);
      box->SetConfidence(1.0);
      page->AddNewBox(box);
      box->Release();
    }
    // Comes last so that the words and boxes of both passes are on the page when its lines are
    // analysed.
    page->AnalyzeLines();
  } else if (!m_keepRotation[0] && !m_keepRotation[1]) {
    // The document page shows the turn too: the recognizer compares its
    // rotation before and after the pass.
    imagePage->SetRotation(m_reportedRotation);
    // The turn is recorded only when neither answer asked to keep the page; otherwise both pages
    // stay as they are. Either way the pass counts as successful.
    page->SetRotation(m_reportedRotation);
  }
  return true;
}

}  // namespace Tarn
