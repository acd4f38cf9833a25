// CvnZoneRecognizerA2iA: the A2iA zone recognizer as a COM object. It reads
// the fields of a document table with the FieldReader over the page images
// of a SAFEARRAY and hands out texts, confidences and one host character
// collection per field as new SAFEARRAYs.
//
// The images array is one-dimensional of VT_UNKNOWN: each element's storage
// holds the host's image object (IPnxImage), whose Image the method reaches
// through its internal interface; a null element is a page without image.
// An array of any other element type is refused with E_INVALIDARG.
#include <memory>
#include <vector>

#include "ComServer.h"
#include "tarn/CvnA2iALib.h"
#include "tarn/XDocChars.h"
#include "tarn/ZoneRecognizerA2iA.h"

namespace Tarn::a2ia_com {
namespace {

// Releases a COM pointer on every way out.
template <typename T>
struct Held {
  // Holds the one reference that a QueryInterface or CoCreateInstance stored through out(); null
  // means there is nothing to release.
  T* p = nullptr;
  ~Held() {
    if (p != nullptr) p->Release();
  }
  // Overwrites p without releasing it, so call it once, on a Held that is still empty.
  void** out() { return reinterpret_cast<void**>(&p); }
};

// The recognizer's collections, given back on every way out.
struct Collections {
  std::vector<XDocChars*> items;
  // Entries may be null, since the engine can report a field without characters.
  ~Collections() {
    for (XDocChars* c : items)
      if (c != nullptr) c->Release();
  }
};

// A new vector array filled by `put` between a lock and an unlock.
template <typename Put>
HRESULT MakeArray(VARTYPE type, size_t count, SAFEARRAY** out, Put&& put) {
  SAFEARRAY* array = SafeArrayCreateVector(type, 0, static_cast<ULONG>(count));
  if (array == nullptr) return E_OUTOFMEMORY;
  // `out` is written only on success; on any failure the caller's pointer keeps its value.
  HRESULT result = SafeArrayLock(array);
  for (size_t i = 0; SUCCEEDED(result) && i < count; ++i) {
    const LONG index = static_cast<LONG>(i);
    result = put(array, index, i);
  }
  // The unlock comes before the destroy below because SafeArrayDestroy refuses a locked array. A
  // failure from `put` takes precedence over one from the unlock.
  const HRESULT unlocked = SafeArrayUnlock(array);
  if (SUCCEEDED(result)) result = unlocked;
  if (FAILED(result)) {
    // Also frees the elements already stored: strings are freed and interface pointers released.
    SafeArrayDestroy(array);
    return result;
  }
  *out = array;
  return S_OK;
}

// Owns one reference of its recognizer, taken in Construct or SetRecognizer and given back in
// SetRecognizer or the destructor. Recognize turns the host's images into Image pointers, runs the
// recognizer over them and converts its three result vectors into arrays.
class ZoneRecognizerObject : public ICvnZoneRecognizerA2iAClass,
                             public tarn::com::ComObject,
                             public ICvnZoneRecognizerA2iA {
 public:
  explicit ZoneRecognizerObject(IUnknown* outer) : ComObject(outer, Module()) {}
  // FinalConstruct.
  HRESULT Construct() {
    return Guarded([&] {
      // Create's reference passes to recognizer_, so no AddRefCount is needed here. Running
      // outside the constructor lets a failure come back as an HRESULT.
      recognizer_ = ZoneRecognizerA2iA::Create();
      return S_OK;
    });
  }

  // IUnknown of both bases.
  HRESULT QueryInterface(REFIID iid, void** object) override { return Controlling()->QueryInterface(iid, object); }
  // Forwarding to the controlling object keeps one identity and one count, whichever base the
  // caller's pointer belongs to.
  ULONG AddRef() override { return Controlling()->AddRef(); }
  ULONG Release() override { return Controlling()->Release(); }
  TARN_COM_DISPATCH(kTable, ICvnZoneRecognizerA2iA)

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
    return IsEqualIID(iid, IID_ICvnZoneRecognizerA2iA) ? S_OK : S_FALSE;
  }

  // Adds no reference: the pointer is borrowed and may be null after SetRecognizer(nullptr).
  HRESULT GetRecognizer(ZoneRecognizerA2iA** recognizer) override {
    if (recognizer == nullptr) return E_POINTER;
    *recognizer = recognizer_;
    return S_OK;
  }

  HRESULT SetRecognizer(ZoneRecognizerA2iA* recognizer) override {
    if (recognizer_ != nullptr) recognizer_->Release();
    recognizer_ = nullptr;
    if (recognizer != nullptr) {
      recognizer_ = recognizer;
      // The caller keeps its own reference; the object takes a separate one. Passing null leaves
      // the object without a recognizer, and Recognize then returns E_UNEXPECTED.
      recognizer_->AddRefCount();
    }
    return S_OK;
  }

  HRESULT Recognize(SAFEARRAY* images, BSTR tablePath, SAFEARRAY** texts, SAFEARRAY** confidences,
                    SAFEARRAY** characters) override {
    // A null array has dimension count 0, so it is refused here too.
    if (SafeArrayGetDim(images) != 1) return E_INVALIDARG;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(images, &type)) || type != VT_UNKNOWN) return E_INVALIDARG;
    if (texts == nullptr || confidences == nullptr || characters == nullptr) return E_POINTER;
    if (recognizer_ == nullptr) return E_UNEXPECTED;
    return Guarded([&]() -> HRESULT {
      // The host's lower bound need not be 0: bounds 3 to 5 give pages 0 to 2. An empty array has
      // an upper bound below its lower one and gives no pages.
      LONG lower = 0, upper = -1;
      HRESULT result = SafeArrayGetLBound(images, 1, &lower);
      if (SUCCEEDED(result)) result = SafeArrayGetUBound(images, 1, &upper);
      if (FAILED(result)) return result;
      // The lock keeps the element storage in place while the loop reads through pointers into it.
      result = SafeArrayLock(images);
      if (FAILED(result)) return result;
      std::vector<Image*> pages;
      for (LONG i = lower; i <= upper && SUCCEEDED(result); ++i) {
        void* storage = nullptr;
        result = SafeArrayPtrOfIndex(images, &i, &storage);
        if (FAILED(result)) break;
        // Read straight from the slot, so no reference is added and none is released.
        IUnknown* element = *static_cast<IUnknown**>(storage);
        Image* image = nullptr;
        if (element != nullptr) {
          Held<IPnxImageInt> inner;
          result = element->QueryInterface(IID_IPnxImageInt, inner.out());
          if (SUCCEEDED(result)) result = inner.p->GetImage(&image);
        }
        // A null image is pushed as well, so that later pages keep their positions.
        pages.push_back(image);
      }
      SafeArrayUnlock(images);
      if (FAILED(result)) return result;

      std::vector<std::wstring> readTexts;
      std::vector<double> readConfidences;
      // Declared before the call so that collections are released even when recognition fails or
      // throws after appending some.
      Collections read;
      result = recognizer_->Recognize(pages, tarn::com::FromBstr(tablePath), readTexts, readConfidences,
                                      read.items);
      if (FAILED(result)) return result;

      result = MakeArray(VT_BSTR, readTexts.size(), texts, [&](SAFEARRAY* a, LONG index, size_t i) {
        BSTR text = tarn::com::AllocBstr(readTexts[i]);
        if (text == nullptr) return E_OUTOFMEMORY;
        const HRESULT put = SafeArrayPutElement(a, &index, text);
        // SafeArrayPutElement stores a copy of the string, so this one is freed whether or not the
        // put succeeded.
        SysFreeString(text);
        return put;
      });
      if (FAILED(result)) return result;
      result = MakeArray(VT_R8, readConfidences.size(), confidences, [&](SAFEARRAY* a, LONG index, size_t i) {
        // A VT_R8 element is passed by address, whereas BSTR and interface elements are passed as
        // the pointer itself.
        return SafeArrayPutElement(a, &index, &readConfidences[i]);
      });
      if (FAILED(result)) return result;
      return MakeArray(VT_UNKNOWN, read.items.size(), characters, [&](SAFEARRAY* a, LONG index, size_t i) {
        Held<IPnxXDocChars> object;
        HRESULT made = CoCreateInstance(CLSID_PnxXDocChars, nullptr, CLSCTX_ALL, IID_IPnxXDocChars, object.out());
        if (FAILED(made)) return made;
        Held<IPnxXDocCharsInt> inner;
        made = object.p->QueryInterface(IID_IPnxXDocCharsInt, inner.out());
        if (FAILED(made)) return made;
        XDocChars* target = nullptr;
        made = inner.p->GetXDocChars(&target);
        if (FAILED(made)) return made;
        // A field without characters still gets its element, an empty collection instead of null.
        if (read.items[i] != nullptr && target != nullptr) target->AppendItems(read.items[i]);
        // The array adds its own reference; Held drops the one from CoCreateInstance.
        return SafeArrayPutElement(a, &index, static_cast<IUnknown*>(object.p));
      });
    });
  }

 private:
  ~ZoneRecognizerObject() override {
    // FinalRelease.
    if (recognizer_ != nullptr) recognizer_->Release();
    recognizer_ = nullptr;
  }
  void* FindInterface(REFIID iid) override {
    // IDispatch leads to the same base as the recognizer interface, because that base is the
    // dispatch one.
    if (IsEqualIID(iid, IID_ICvnZoneRecognizerA2iA) || IsEqualIID(iid, IID_IDispatch))
      return static_cast<ICvnZoneRecognizerA2iA*>(this);
    if (IsEqualIID(iid, IID_ISupportErrorInfo)) return static_cast<ICvnZoneRecognizerA2iAClass*>(this);
    return nullptr;
  }
  template <typename Body>
  static HRESULT Guarded(Body&& body) noexcept {
    // Errors are reported under the same interface id that InterfaceSupportsErrorInfo confirms.
    return GuardedCall(IID_ICvnZoneRecognizerA2iA, kZoneRecognizerProgId, body);
  }

  static const tarn::com::DispTable kTable;
  ZoneRecognizerA2iA* recognizer_ = nullptr;
};

// The table is empty: the dispatch interface offers no members by name, and callers use the class
// slots.
const tarn::com::DispTable ZoneRecognizerObject::kTable = {nullptr, 0};

}  // namespace

HRESULT CreateZoneRecognizer(IUnknown* outer, REFIID iid, void** object) {
  return tarn::com::CreateComObject<ZoneRecognizerObject>(outer, iid, object);
}

}  // namespace Tarn::a2ia_com
