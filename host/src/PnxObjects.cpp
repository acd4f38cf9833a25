// The document-model wrappers (see PnxObjects.h).
#include "tarn/PnxObjects.h"

#include <atomic>
#include <new>

#include "tarn/Image.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocument.h"

namespace {

// One wrapper class per object kind; `Get` is the internal interface's
// first own method.
template <typename Outer, typename Inner, typename Wrapped>
class PnxWrapper : public Outer, public Inner {
 public:
  // Takes a reference of its own on the wrapped object, given back in the destructor. The
  // wrapper's own count starts at 1, which is the creator's reference.
  PnxWrapper(Wrapped* wrapped, const IID& inner_iid) : wrapped_(wrapped), inner_iid_(inner_iid) {
    wrapped_->AddRefCount();
  }
  // Outer and Inner are separate bases with different addresses, so each answer needs its cast.
  // IUnknown is answered through Outer every time, because COM compares that pointer to tell
  // whether two interfaces belong to one object.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
      *object = static_cast<Outer*>(this);
    } else if (IsEqualIID(iid, inner_iid_)) {
      *object = static_cast<Inner*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  // Late binding by name is declined: all ids are set to DISPID_UNKNOWN, and Invoke finds no
  // member.
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; ids != nullptr && i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // Lends the wrapped pointer without adding a reference. It is covered by the wrapper's reference
  // only, so a caller that keeps it longer must add one.
  HRESULT Hand(Wrapped** out) {
    if (out == nullptr) return E_POINTER;
    *out = wrapped_;
    return S_OK;
  }

 protected:
  virtual ~PnxWrapper() { wrapped_->Release(); }

 private:
  Wrapped* wrapped_;
  // Held by reference, so the IID must outlive the wrapper; the creators below pass the global
  // interface ids.
  const IID& inner_iid_;
  std::atomic<ULONG> count_{1};
};

class PnxXDocument final : public PnxWrapper<IPnxXDocument, IPnxXDocumentInt, Tarn::XDocument> {
 public:
  using PnxWrapper::PnxWrapper;
  HRESULT GetXDocument(Tarn::XDocument** document) override { return Hand(document); }
};
class PnxImage final : public PnxWrapper<IPnxImage, IPnxImageInt, Tarn::Image> {
 public:
  using PnxWrapper::PnxWrapper;
  HRESULT GetImage(Tarn::Image** image) override { return Hand(image); }
};
class PnxXDocChars final : public PnxWrapper<IPnxXDocChars, IPnxXDocCharsInt, Tarn::XDocChars> {
 public:
  using PnxWrapper::PnxWrapper;
  HRESULT GetXDocChars(Tarn::XDocChars** characters) override { return Hand(characters); }
};

// Object is named by the caller and the other types are deduced. The output is set to null before
// the other checks, so it is defined on failure too, and the nothrow new turns lack of memory into
// an error code instead of an exception crossing the COM boundary.
template <typename Object, typename Interface, typename Wrapped>
HRESULT Make(Wrapped* wrapped, const IID& iid, Interface** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (wrapped == nullptr) return E_INVALIDARG;
  Object* made = new (std::nothrow) Object(wrapped, iid);
  if (made == nullptr) return E_OUTOFMEMORY;
  *object = made;
  return S_OK;
}

}  // namespace

HRESULT PnxCreateXDocument(Tarn::XDocument* document, IPnxXDocument** object) {
  return Make<PnxXDocument>(document, IID_IPnxXDocumentInt, object);
}
HRESULT PnxCreateImage(Tarn::Image* image, IPnxImage** object) {
  return Make<PnxImage>(image, IID_IPnxImageInt, object);
}
HRESULT PnxCreateXDocChars(Tarn::XDocChars* characters, IPnxXDocChars** object) {
  return Make<PnxXDocChars>(characters, IID_IPnxXDocCharsInt, object);
}
