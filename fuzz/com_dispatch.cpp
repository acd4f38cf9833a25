// Invoke argument conversion on the four CvnRecoStar2 classes' dispatch
// tables: the fuzz bytes choose the class, the dispid, the call kind, the
// named arguments and every argument's type and value (by-reference ones
// included). Whatever they are, a call answers an HRESULT and leaks nothing.
#include <cstring>
#include <string>
#include <vector>

#include "tarn/CvnRecoStarLib.h"
#include "tarn/CvnRecoStarServer.h"
#include "tarn/platform/Com.h"
#include "tarn/platform/Environment.h"

namespace {

// Builds one Invoke call from each input and makes it on one of four cached objects. Bytes are
// used in a fixed sequence: object, dispid, flags, argument count, the arguments, then the named
// ids. The reader gives zeros once the input runs out, so a short input still makes a complete
// call. The objects outlive the call, so state set by one input can be met by the next, while the
// argument storage is given back after Invoke.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  // The first byte read is the most significant: 00 00 01 02 gives 258.
  int32_t Long() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return static_cast<int32_t>(v);
  }
  bool Done() const { return at_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Creates the object on first use and returns the cached pointer without AddRef, so callers borrow
// it and must not release it. A failed creation leaves the slot null and is tried again next time.
IDispatch* Object(int which) {
  static IDispatch* objects[4] = {};
  static const CLSID* const kClasses[4] = {&CLSID_CvnPageRecognizerRecoStar, &CLSID_CvnPageRecogProfileRecoStar,
                                           &CLSID_CvnZoneRecognizerRecoStar, &CLSID_CvnZoneRecogProfileRecoStar};
  if (objects[which] == nullptr) {
    // No registry: CreateRecognizer answers REGDB_E_CLASSNOTREG.
    tarn::platform::SetEnv(L"TARN_REGISTRY_FILE", L"/nonexistent/registry.reg");
    void* factory = nullptr;
    if (FAILED(DllGetClassObject(*kClasses[which], IID_IClassFactory, &factory))) return nullptr;
    void* object = nullptr;
    static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IDispatch, &object);
    objects[which] = static_cast<IDispatch*>(object);
  }
  return objects[which];
}

const DISPID kIds[] = {1,  2,   3,   4,   5,   6,   7,   8,   9,   10,  20,  21,  22,  100, 101, 102, 103, 104,
                       106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123,
                       124, 126, 127, 128, 129, 130, 131, 0,   -3,  99999};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Bytes in(data, size);
  IDispatch* object = Object(in.Byte() % 4);
  if (object == nullptr) return 0;
  // The list has 46 entries, so byte 50 picks index 4, which is dispid 5.
  const DISPID id = kIds[in.Byte() % (sizeof kIds / sizeof kIds[0])];
  const WORD flags = static_cast<WORD>(in.Byte() & 0x0F);
  // At most 10, the size of the arrays below; raising it means enlarging them all.
  const UINT count = in.Byte() % 11;
  VARIANT args[10];
  // By-reference storage of the arguments.
  LONG longs[10] = {};
  double doubles[10] = {};
  VARIANT_BOOL bools[10] = {};
  BSTR strings[10] = {};
  VARIANT inner[10];
  SAFEARRAY* arrays[10] = {};
  for (UINT i = 0; i < count; ++i) {
    VariantInit(&args[i]);
    VariantInit(&inner[i]);
    const uint8_t kind = in.Byte();
    switch (kind % 14) {
      case 0: break;
      case 1: args[i].vt = VT_I4; args[i].lVal = in.Long(); break;
      // Any bit pattern can appear, NaN and infinities included. The low half is cast to unsigned
      // so that its sign does not spread over the high half.
      case 2: args[i].vt = VT_R8; { int64_t bits = (int64_t{in.Long()} << 32) | static_cast<uint32_t>(in.Long()); std::memcpy(&args[i].dblVal, &bits, 8); } break;
      case 3: args[i].vt = VT_BOOL; args[i].boolVal = static_cast<VARIANT_BOOL>(in.Long()); break;
      case 4: {
        std::u16string text;
        for (uint8_t n = in.Byte() % 24; n > 0; --n) text += static_cast<char16_t>(in.Byte() | (in.Byte() << 8));
        args[i].vt = VT_BSTR;
        // The length is passed explicitly because the text may hold zero characters.
        args[i].bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        break;
      }
      // Higher bits of the same byte choose the pointer: 0x75 is 117, 117 % 14 is 5, bit 0x10 is
      // set and 0x75 >> 6 is 1, so object 1 is passed.
      case 5: args[i].vt = VT_DISPATCH; args[i].pdispVal = (kind & 0x10) ? Object(kind >> 6) : nullptr; break;
      case 6: args[i].vt = VT_UNKNOWN; args[i].punkVal = (kind & 0x10) ? Object(kind >> 6) : nullptr; break;
      case 7: args[i].vt = VT_BYREF | VT_I4; args[i].plVal = &longs[i]; break;
      case 8: args[i].vt = VT_BYREF | VT_R8; args[i].pdblVal = &doubles[i]; break;
      case 9: args[i].vt = VT_BYREF | VT_BOOL; args[i].pboolVal = &bools[i]; break;
      case 10: args[i].vt = VT_BYREF | VT_BSTR; args[i].pbstrVal = &strings[i]; break;
      case 11: args[i].vt = VT_BYREF | VT_VARIANT; args[i].pvarVal = &inner[i]; break;
      case 12: {
        const VARTYPE element = (kind & 0x10) ? VT_BSTR : VT_I4;
        arrays[i] = SafeArrayCreateVector(element, 0, in.Byte() % 4);
        args[i].vt = static_cast<VARTYPE>(VT_ARRAY | element);
        args[i].parray = arrays[i];
        break;
      }
      // The type is arbitrary, so the payload is zeroed: a type that reads it as a pointer finds
      // null.
      default: args[i].vt = static_cast<VARTYPE>(in.Byte() | (in.Byte() << 8)); args[i].llVal = 0; break;
    }
  }
  DISPID named[2] = {DISPID_PROPERTYPUT, in.Long()};
  // The second modulo keeps the named arguments from outnumbering the arguments.
  const UINT named_count = count == 0 ? 0 : in.Byte() % 3 % (count + 1);
  DISPPARAMS params{count == 0 ? nullptr : args, named_count == 0 ? nullptr : named, count, named_count};
  VARIANT result;
  VariantInit(&result);
  UINT error = 0;
  object->Invoke(id, IID_NULL, 0, flags, &params, &result, nullptr, &error);
  VariantClear(&result);
  for (UINT i = 0; i < count; ++i) {
    // VariantClear would be wrong here: it would release the borrowed interfaces and destroy an
    // array that is freed again below.
    if (args[i].vt == VT_BSTR) SysFreeString(args[i].bstrVal);
    SysFreeString(strings[i]);
    VariantClear(&inner[i]);
    SafeArrayDestroy(arrays[i]);
  }
  IErrorInfo* info = nullptr;
  // GetErrorInfo hands over the thread's error object, so it is released here and does not carry
  // over to the next input.
  if (GetErrorInfo(0, &info) == S_OK) info->Release();
  return 0;
}
