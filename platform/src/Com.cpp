// GUIDs, BSTR, VARIANT, SAFEARRAY, the thread locale, error information and
// object creation over registered in-process servers (see Com.h).
#include "tarn/platform/Com.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>

#include "tarn/platform/ComObject.h"
#include "tarn/platform/Module.h"
#include "tarn/platform/Registry.h"
#include "tarn/platform/Text.h"

// Implements the COM runtime calls over malloc blocks, the registry file and loadable libraries. A
// value crosses this interface under one ownership rule: what a call hands out is a copy or an
// added reference that the receiver frees, while by-reference variants stay borrowed. Variants and
// arrays therefore rest on the BSTR functions and on AddRef and Release for their contents. Object
// creation runs from a class identifier to a registry path, a loaded library and its class
// factory. The locale and the error object are the only state kept here between calls, and both
// belong to the calling thread.
const IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ISupportErrorInfo = {0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

// ---- GUIDs -----------------------------------------------------------------------
namespace {

const char kHex[] = "0123456789ABCDEF";

// Answers -1 for anything else, the terminating zero included, which is what stops CLSIDFromString
// at the end of a short text.
int HexValue(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// Needs room for 39 units: two braces, 32 digits, four hyphens and the zero. The answer counts the
// zero too, so success is 39, and a smaller buffer is left untouched with 0 as the answer.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size) {
  if (text == nullptr || size < 39) return 0;
  uint8_t bytes[16];
  // The integer parts are laid out high byte first so that one loop can print all 16 bytes in text
  // order: Data1 0x00020400 prints as "00020400" on a little-endian machine too.
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(guid.Data1 >> (24 - 8 * i));
  bytes[4] = static_cast<uint8_t>(guid.Data2 >> 8);
  bytes[5] = static_cast<uint8_t>(guid.Data2);
  bytes[6] = static_cast<uint8_t>(guid.Data3 >> 8);
  bytes[7] = static_cast<uint8_t>(guid.Data3);
  std::memcpy(bytes + 8, guid.Data4, 8);
  int at = 0;
  text[at++] = u'{';
  for (int i = 0; i < 16; ++i) {
    // Hyphens stand before bytes 4, 6, 8 and 10, giving groups of 8, 4, 4, 4 and 12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = u'-';
    text[at++] = static_cast<OLECHAR>(kHex[bytes[i] >> 4]);
    text[at++] = static_cast<OLECHAR>(kHex[bytes[i] & 15]);
  }
  text[at++] = u'}';
  text[at++] = 0;
  return at;
}

// Accepts just the braced form that StringFromGUID2 writes, with digits in either case. The result
// is assembled only after the whole text has matched, so a failure leaves *clsid as it was.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  if (text == nullptr) return CO_E_CLASSSTRING;
  uint8_t bytes[16];
  int at = 0;
  if (text[at++] != u'{') return CO_E_CLASSSTRING;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (text[at++] != u'-') return CO_E_CLASSSTRING;
    }
    // The second digit is read only once the first has proved to be one, so the scan never passes
    // the terminating zero.
    const int high = HexValue(text[at]);
    if (high < 0) return CO_E_CLASSSTRING;
    const int low = HexValue(text[at + 1]);
    if (low < 0) return CO_E_CLASSSTRING;
    at += 2;
    bytes[i] = static_cast<uint8_t>(high * 16 + low);
  }
  // The zero must follow the brace directly; trailing text makes the whole string invalid.
  if (text[at] != u'}' || text[at + 1] != 0) return CO_E_CLASSSTRING;
  clsid->Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  clsid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  clsid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(clsid->Data4, bytes + 8, 8);
  return S_OK;
}

// Shares the parser but reports malformed or null text as E_INVALIDARG, since the class-string
// error fits only class identifiers.
HRESULT IIDFromString(LPCOLESTR text, IID* iid) {
  const HRESULT result = CLSIDFromString(text, iid);
  return result == CO_E_CLASSSTRING ? E_INVALIDARG : result;
}

// ---- BSTR ------------------------------------------------------------------------
// The block is the 32-bit byte length, the characters and one zero unit; the
// BSTR points at the first character.
BSTR SysAllocStringByteLen(const char* bytes, UINT length) {
  // Keeps the block size, which adds seven bytes to the length, far from the 32-bit limit.
  if (length > 0x7FFFFFF0u) return nullptr;
  // The extra byte serves odd lengths: with 3 bytes of data the zeros cover bytes 3 to 5, so the
  // aligned unit at bytes 4 and 5 is a full zero terminator.
  char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + length + sizeof(OLECHAR) + 1));
  if (block == nullptr) return nullptr;
  const uint32_t stored = length;
  std::memcpy(block, &stored, sizeof stored);
  char* characters = block + sizeof(uint32_t);
  if (bytes != nullptr) std::memcpy(characters, bytes, length);
  else std::memset(characters, 0, length);
  std::memset(characters + length, 0, sizeof(OLECHAR) + 1);
  return reinterpret_cast<BSTR>(characters);
}

// The length is taken as given, so zeros inside the text are kept. A null text gives a zero-filled
// string of that length for the caller to fill.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Checked before doubling: 0x3FFFFFF0 units make 0x7FFFFFE0 bytes, which neither wraps nor
  // exceeds the limit of SysAllocStringByteLen.
  if (length > 0x3FFFFFF0u) return nullptr;
  BSTR result = SysAllocStringByteLen(nullptr, length * static_cast<UINT>(sizeof(OLECHAR)));
  if (result != nullptr && text != nullptr) std::memcpy(result, text, length * sizeof(OLECHAR));
  return result;
}

// Null stays null, while an empty text gives a real string of length 0, so callers can tell a
// failed allocation only when they passed a non-null text.
BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  UINT length = 0;
  while (text[length] != 0) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  // The allocation begins at the length prefix, four bytes before the characters, and that address
  // is the one free must get. Pointers not made by the SysAlloc functions must not come here.
  if (text != nullptr) std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

// Reads the stored prefix instead of searching for a zero, so the cost is constant and embedded
// zeros count. Null counts as length 0.
UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t length;
  std::memcpy(&length, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof length);
  return length;
}

// An odd last byte is dropped: 5 bytes count as 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / static_cast<UINT>(sizeof(OLECHAR)); }

int SysReAllocString(BSTR* text, const OLECHAR* value) {
  if (text == nullptr) return FALSE;
  // The new string is made before the old one is freed, so value may point into *text, and a
  // failed allocation leaves the old string in place.
  BSTR fresh = SysAllocString(value);
  if (fresh == nullptr && value != nullptr) return FALSE;
  SysFreeString(*text);
  *text = fresh;
  return TRUE;
}

// ---- Thread locale -----------------------------------------------------------------
namespace {
// Every thread starts with the system default, and a change is seen only by the thread that made
// it. The variant conversions below do not consult it.
thread_local LCID t_locale = LOCALE_SYSTEM_DEFAULT;
}

LCID GetThreadLocale(void) { return t_locale; }
BOOL SetThreadLocale(LCID locale) {
  t_locale = locale;
  return TRUE;
}

// ---- VARIANT -----------------------------------------------------------------------
void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  // Overwrites without freeing, so it is for storage that owns nothing yet; a variant with
  // contents goes through VariantClear.
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  // A by-reference variant only points at storage owned elsewhere, so nothing is released for it
  // and just the variant itself is reset.
  if ((value->vt & VT_BYREF) == 0) {
    if (value->vt & VT_ARRAY) {
      SafeArrayDestroy(value->parray);
    } else {
      switch (value->vt) {
        case VT_BSTR:
          SysFreeString(value->bstrVal);
          break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
          if (value->punkVal != nullptr) value->punkVal->Release();
          break;
        default:
          break;
      }
    }
  }
  // Resetting to VT_EMPTY drops the stale pointer, so clearing the same variant twice releases its
  // contents once.
  VariantInit(value);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* destination, const VARIANT* source) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  // Without this check, copying a variant onto itself would release the contents before they are
  // read.
  if (destination == source) return S_OK;
  VariantClear(destination);
  // Arrays held by value are refused, with the destination already empty by then. An array by
  // reference passes, because only its pointer is copied.
  if ((source->vt & (VT_BYREF | VT_ARRAY)) == VT_ARRAY) return DISP_E_BADVARTYPE;
  *destination = *source;
  if (source->vt == VT_BSTR && source->bstrVal != nullptr) {
    // The plain assignment above made both variants name one string; this copy gives the
    // destination its own, with embedded zeros kept.
    destination->bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (destination->bstrVal == nullptr) {
      // Leaves an empty variant instead of a VT_BSTR without its text.
      VariantInit(destination);
      return E_OUTOFMEMORY;
    }
  } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal != nullptr) {
    source->punkVal->AddRef();
  }
  return S_OK;
}

namespace {

// The value a by-reference variant points at, as a plain variant (no
// ownership: strings and interfaces are borrowed).
bool Dereference(const VARIANT* source, VARIANT& plain) {
  // The result must never go to VariantClear, which would free strings or release interfaces that
  // still belong to the source.
  VariantInit(&plain);
  if ((source->vt & VT_BYREF) == 0) {
    plain = *source;
    return true;
  }
  if (source->byref == nullptr) return false;
  const VARTYPE base = static_cast<VARTYPE>(source->vt & ~VT_BYREF);
  if (base & VT_ARRAY) {
    plain.vt = base;
    plain.parray = *source->pparray;
    return true;
  }
  plain.vt = base;
  switch (base) {
    case VT_I2: plain.iVal = *source->piVal; return true;
    // Unsigned types are read through the signed pointer; the bits are unchanged, and AsNumber
    // turns them back to unsigned.
    case VT_I4: case VT_ERROR: case VT_INT: case VT_UI4: case VT_UINT: plain.lVal = *source->plVal; return true;
    case VT_UI1: case VT_I1: plain.bVal = *source->pbVal; return true;
    case VT_R4: plain.fltVal = *source->pfltVal; return true;
    case VT_R8: case VT_DATE: plain.dblVal = *source->pdblVal; return true;
    case VT_BOOL: plain.boolVal = *source->pboolVal; return true;
    case VT_BSTR: plain.bstrVal = *source->pbstrVal; return true;
    case VT_UNKNOWN: case VT_DISPATCH: plain.punkVal = *source->ppunkVal; return true;
    case VT_I8: case VT_UI8: plain.llVal = *source->pllVal; return true;
    // A reference to another variant is followed until a plain value is reached, so the inner
    // variant may itself be by reference.
    case VT_VARIANT: return Dereference(source->pvarVal, plain);
    default: return false;
  }
}

// Widens to double, which holds every 32-bit integer exactly; 64-bit values beyond 2^53 may be
// rounded. Strings, VT_NULL, errors, interfaces and arrays are no numbers here and give false.
bool AsNumber(const VARIANT& v, double& number) {
  switch (v.vt) {
    case VT_I2: number = v.iVal; return true;
    case VT_I4: case VT_INT: number = v.lVal; return true;
    // The cast keeps large values positive: stored bits 0xFFFFFFFF become 4294967295 and not -1.
    case VT_UI4: case VT_UINT: number = static_cast<uint32_t>(v.lVal); return true;
    // The byte is stored unsigned, so the sign is restored first: 0xFF becomes -1.
    case VT_I1: number = static_cast<int8_t>(v.bVal); return true;
    case VT_UI1: number = v.bVal; return true;
    case VT_R4: number = v.fltVal; return true;
    case VT_R8: case VT_DATE: number = v.dblVal; return true;
    case VT_BOOL: number = v.boolVal; return true;
    case VT_I8: number = static_cast<double>(v.llVal); return true;
    case VT_UI8: number = static_cast<double>(static_cast<uint64_t>(v.llVal)); return true;
    case VT_EMPTY: number = 0; return true;
    default: return false;
  }
}

bool ParseNumber(BSTR text, double& number) {
  const std::string narrow = tarn::platform::ToUtf8(tarn::com::FromBstr(text));
  if (narrow.empty()) return false;
  char* end = nullptr;
  number = std::strtod(narrow.c_str(), &end);
  // The whole text must be consumed, so "12x" fails. Requiring a finite result also refuses "nan",
  // "inf" and overflowing text such as "1e999".
  return end != nullptr && *end == 0 && std::isfinite(number);
}

}  // namespace

// Builds the result in a local variant from a borrowed view of the source and touches the
// destination only at the end. A failed conversion thus leaves the destination unchanged, and
// source and destination may be the same variant.
HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT, VARTYPE type) {
  if (destination == nullptr || source == nullptr) return E_INVALIDARG;
  VARIANT plain;
  if (!Dereference(source, plain)) return DISP_E_BADVARTYPE;
  VARIANT out;
  VariantInit(&out);
  out.vt = type;
  if (type & VT_ARRAY) return DISP_E_BADVARTYPE;  // arrays are not converted
  double number = 0;
  switch (type) {
    case VT_I4:
    case VT_R8:
    case VT_BOOL: {
      if (plain.vt == VT_BSTR) {
        if (!ParseNumber(plain.bstrVal, number)) return DISP_E_TYPEMISMATCH;
      } else if (!AsNumber(plain, number)) {
        return DISP_E_TYPEMISMATCH;
      }
      if (type == VT_I4) {
        // Rounds in the current floating-point mode, by default to the nearest even on a tie: 2.5
        // gives 2 and 3.5 gives 4.
        const double rounded = std::nearbyint(number);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too. The test follows the rounding, so 2147483647.4 is accepted and 2147483647.5
        // overflows.
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return DISP_E_OVERFLOW;
        out.lVal = static_cast<LONG>(rounded);
      } else if (type == VT_R8) {
        out.dblVal = number;
      } else {
        out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        // A boolean source keeps its exact bits, so a stored 1 stays 1 and does not become
        // VARIANT_TRUE.
        if (plain.vt == VT_BOOL) out.boolVal = plain.boolVal;  // kept as it is
      }
      break;
    }
    case VT_BSTR: {
      if (plain.vt == VT_BSTR) {
        // A null string becomes an allocated empty one, which lets the check below read a null
        // result as lack of memory.
        out.bstrVal = plain.bstrVal == nullptr ? SysAllocString(u"")
                                               : SysAllocStringLen(plain.bstrVal, SysStringLen(plain.bstrVal));
      } else {
        if (plain.vt == VT_BOOL) {
          out.bstrVal = SysAllocString(plain.boolVal != 0 ? u"True" : u"False");
        } else {
          if (!AsNumber(plain, number)) return DISP_E_TYPEMISMATCH;
          char buffer[64];
          // Fifteen significant digits hide the binary rounding of common decimals: 0.1 prints as
          // "0.1" and 3.0 as "3".
          std::snprintf(buffer, sizeof buffer, "%.15g", number);
          out.bstrVal = tarn::com::AllocBstr(tarn::platform::FromUtf8(buffer));
        }
      }
      if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
      break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      if (plain.vt == VT_EMPTY || plain.vt == VT_NULL) {
        out.punkVal = nullptr;
      } else if (plain.vt == VT_UNKNOWN || plain.vt == VT_DISPATCH) {
        if (type == VT_DISPATCH && plain.vt == VT_UNKNOWN) {
          if (plain.punkVal == nullptr) {
            out.punkVal = nullptr;
          } else {
            void* dispatch = nullptr;
            // The reference that QueryInterface adds passes to the result, so no further AddRef is
            // needed on this path.
            if (FAILED(plain.punkVal->QueryInterface(IID_IDispatch, &dispatch))) return DISP_E_TYPEMISMATCH;
            out.pdispVal = static_cast<IDispatch*>(dispatch);
          }
        } else {
          // The same pointer serves for both types here, since IDispatch extends IUnknown; the
          // added reference makes the result independent of the source.
          out.punkVal = plain.punkVal;
          if (out.punkVal != nullptr) out.punkVal->AddRef();
        }
      } else {
        return DISP_E_TYPEMISMATCH;
      }
      break;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
  // Must come after the conversion: when destination and source are the same variant, clearing it
  // earlier would free the text or object being converted.
  VariantClear(destination);
  *destination = out;
  return S_OK;
}

// ---- SAFEARRAY ------------------------------------------------------------------------
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count) {
  // Only four element types are supported; others answer null. The feature flags set here later
  // tell the element and destroy functions whether a slot owns a string, owns a reference or holds
  // plain bytes.
  ULONG element = 0;
  USHORT features = FADF_HAVEVARTYPE;
  if (type == VT_I4) element = 4;
  else if (type == VT_R8) element = 8;
  else if (type == VT_BSTR) {
    element = sizeof(BSTR);
    features |= FADF_BSTR;
  } else if (type == VT_UNKNOWN) {
    element = sizeof(IUnknown*);
    features |= FADF_UNKNOWN;
  } else {
    return nullptr;
  }
  // With elements of at most 8 bytes this caps the data at 2 GiB.
  if (count > (1u << 28)) return nullptr;
  // The element type is kept in the four bytes before the descriptor, as
  // FADF_HAVEVARTYPE says.
  char* block = static_cast<char*>(std::calloc(1, 16 + sizeof(SAFEARRAY)));
  if (block == nullptr) return nullptr;
  // Sixteen bytes of prefix keep the descriptor as aligned as the block itself, while the type
  // needs just the last four of them.
  SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(block + 16);
  const uint32_t stored = type;
  std::memcpy(block + 12, &stored, 4);
  array->cDims = 1;
  array->fFeatures = features;
  array->cbElements = element;
  array->rgsabound[0].cElements = count;
  array->rgsabound[0].lLbound = lower_bound;
  // Zeroed slots are null strings and null interfaces, so a partly filled array can be destroyed.
  // An empty array still gets one element of storage, so that null means failure.
  array->pvData = std::calloc(count == 0 ? 1 : count, element);
  if (array->pvData == nullptr) {
    std::free(block);
    return nullptr;
  }
  return array;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
  if (array == nullptr || type == nullptr) return E_INVALIDARG;
  uint32_t stored;
  // Relies on the prefix written by SafeArrayCreateVector, so descriptors built in another way
  // must not be passed.
  std::memcpy(&stored, reinterpret_cast<char*>(array) - 4, 4);
  *type = static_cast<VARTYPE>(stored);
  return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
  if (array == nullptr) return S_OK;
  // A locked array is left whole, since someone may hold a pointer into its data; every lock must
  // be undone before it can be freed.
  if (array->cLocks != 0) return static_cast<HRESULT>(0x8002000Du);  // DISP_E_ARRAYISLOCKED
  if (array->fFeatures & FADF_BSTR) {
    BSTR* items = static_cast<BSTR*>(array->pvData);
    // Owned contents go before the storage that lists them; SysFreeString accepts the null slots.
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) SysFreeString(items[i]);
  }
  if (array->fFeatures & FADF_UNKNOWN) {
    IUnknown** items = static_cast<IUnknown**>(array->pvData);
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i)
      if (items[i] != nullptr) items[i]->Release();
  }
  std::free(array->pvData);
  std::free(reinterpret_cast<char*>(array) - 16);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = array->rgsabound[0].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
  if (array == nullptr || bound == nullptr) return E_INVALIDARG;
  if (dimension != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(int64_t{array->rgsabound[0].lLbound} + array->rgsabound[0].cElements - 1);
  return S_OK;
}

namespace {
bool ElementAt(SAFEARRAY* array, const LONG* index, char*& element) {
  if (array == nullptr || index == nullptr) return false;
  // The index counts from the lower bound: with bound -5, index -3 is offset 2. The 64-bit
  // subtraction cannot overflow for any pair of 32-bit values.
  const int64_t offset = int64_t{*index} - array->rgsabound[0].lLbound;
  if (offset < 0 || offset >= array->rgsabound[0].cElements) return false;
  element = static_cast<char*>(array->pvData) + offset * array->cbElements;
  return true;
}
}  // namespace

// The caller owns what it receives: a string is a fresh copy to free and an interface carries its
// own reference to release. For plain types, value must have room for cbElements bytes.
HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value) {
  if (value == nullptr) return E_INVALIDARG;
  char* element = nullptr;
  if (!ElementAt(array, index, element)) return DISP_E_BADINDEX;
  if (array->fFeatures & FADF_BSTR) {
    BSTR source = *reinterpret_cast<BSTR*>(element);
    BSTR copy = source == nullptr ? nullptr : SysAllocStringLen(source, SysStringLen(source));
    if (source != nullptr && copy == nullptr) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(value) = copy;
  } else if (array->fFeatures & FADF_UNKNOWN) {
    IUnknown* item = *reinterpret_cast<IUnknown**>(element);
    if (item != nullptr) item->AddRef();
    *static_cast<IUnknown**>(value) = item;
  } else {
    std::memcpy(value, element, array->cbElements);
  }
  return S_OK;
}

// The meaning of value depends on the element type: strings and interfaces are passed as the
// pointer itself, numbers as the address of the value. The array keeps its own copy or reference,
// so the caller still owns what it passed.
HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, void* value) {
  char* element = nullptr;
  if (!ElementAt(array, index, element)) return DISP_E_BADINDEX;
  if (array->fFeatures & FADF_BSTR) {
    BSTR source = static_cast<BSTR>(value);
    BSTR copy = source == nullptr ? nullptr : SysAllocStringLen(source, SysStringLen(source));
    if (source != nullptr && copy == nullptr) return E_OUTOFMEMORY;
    // Freed only after the copy succeeded, so a failure keeps the old element and a string may be
    // stored over itself.
    SysFreeString(*reinterpret_cast<BSTR*>(element));
    *reinterpret_cast<BSTR*>(element) = copy;
  } else if (array->fFeatures & FADF_UNKNOWN) {
    IUnknown* item = static_cast<IUnknown*>(value);
    // The new reference is taken before the old one is dropped; storing the object already in the
    // slot could otherwise destroy it.
    if (item != nullptr) item->AddRef();
    IUnknown*& slot = *reinterpret_cast<IUnknown**>(element);
    if (slot != nullptr) slot->Release();
    slot = item;
  } else {
    if (value == nullptr) return E_INVALIDARG;
    std::memcpy(element, value, array->cbElements);
  }
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array == nullptr ? 0 : array->cDims; }

HRESULT SafeArrayLock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  // Refuses a lock at the highest count, 65535, because wrapping to 0 would make a locked array
  // look free to destroy.
  if (array->cLocks == 0xFFFFu) return E_UNEXPECTED;
  ++array->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
  if (array == nullptr) return E_INVALIDARG;
  if (array->cLocks == 0) return E_UNEXPECTED;
  --array->cLocks;
  return S_OK;
}

// Gives the address of the slot itself, without a copy or an added reference. It is valid until
// the array is destroyed, which a lock held meanwhile prevents.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* index, void** element) {
  if (element == nullptr) return E_INVALIDARG;
  char* at = nullptr;
  if (!ElementAt(array, index, at)) return DISP_E_BADINDEX;
  *element = at;
  return S_OK;
}

// ---- Error information -----------------------------------------------------------------
namespace {

// One object with a writing and a reading interface over the same fields and a single reference
// count. A creator fills it through ICreateErrorInfo, then asks it for IErrorInfo to pass to
// SetErrorInfo.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // IUnknown is answered through the IErrorInfo base each time, as COM compares objects by their
    // IUnknown pointer and the two bases have different addresses.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IErrorInfo)) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (IsEqualIID(iid, IID_ICreateErrorInfo)) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count_; }
  ULONG Release() override {
    // The count is taken into a local because the members are gone after the deletion.
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* source) override { return Copy(source_, source); }
  HRESULT GetDescription(BSTR* description) override { return Copy(description_, description); }
  HRESULT GetHelpFile(BSTR* help_file) override { return Copy(help_file_, help_file); }
  HRESULT GetHelpContext(DWORD* help_context) override {
    if (help_context == nullptr) return E_INVALIDARG;
    *help_context = help_context_;
    return S_OK;
  }
  HRESULT SetGUID(REFGUID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPOLESTR source) override { return Store(source, source_); }
  HRESULT SetDescription(LPOLESTR description) override { return Store(description, description_); }
  HRESULT SetHelpFile(LPOLESTR help_file) override { return Store(help_file, help_file_); }
  HRESULT SetHelpContext(DWORD help_context) override {
    help_context_ = help_context;
    return S_OK;
  }

 private:
  static HRESULT Copy(const std::u16string& text, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  static HRESULT Store(LPOLESTR text, std::u16string& into) {
    // Exceptions are turned into a result here, as they must not cross a COM interface. Null text
    // clears the field.
    try {
      into = text == nullptr ? std::u16string() : std::u16string(text);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  // Starts at 1, the reference that CreateErrorInfo hands to its caller.
  std::atomic<ULONG> count_{1};
  GUID guid_ = IID_NULL;
  std::u16string source_, description_, help_file_;
  DWORD help_context_ = 0;
};

// The thread's error object; released when the thread ends.
struct ThreadError {
  ~ThreadError() {
    if (info != nullptr) info->Release();
  }
  IErrorInfo* info = nullptr;
};
thread_local ThreadError t_error;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  ErrorInfo* created = new (std::nothrow) ErrorInfo();
  *info = created;
  return created == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT SetErrorInfo(ULONG, IErrorInfo* info) {
  // Taken before the old reference is dropped, since both may be the same object. A null info just
  // clears the thread's error.
  if (info != nullptr) info->AddRef();
  if (t_error.info != nullptr) t_error.info->Release();
  t_error.info = info;
  return S_OK;
}

HRESULT GetErrorInfo(ULONG, IErrorInfo** info) {
  if (info == nullptr) return E_INVALIDARG;
  *info = t_error.info;
  // The slot's reference moves to the caller without an AddRef, and the slot is emptied: a second
  // call with no new error in between answers S_FALSE and null.
  t_error.info = nullptr;
  return *info == nullptr ? S_FALSE : S_OK;
}

// ---- Creation ---------------------------------------------------------------------------
namespace {

std::wstring GuidKey(REFGUID guid) { return tarn::com::GuidText(guid); }

}  // namespace

// Finds the library through the default value of the class's InprocServer32 key, loads it and lets
// its DllGetClassObject make the factory. Each stage has its own error, so the result tells a
// missing registration from a library that does not load or lacks the entry point.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD contexts, void*, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  // Other context bits may be set as well; in-process creation only has to be among those allowed.
  if ((contexts & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::wstring path;
  try {
    if (!tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, L"CLSID\\" + GuidKey(clsid) + L"\\InprocServer32",
                                            L"", path) ||
        path.empty())
      return REGDB_E_CLASSNOTREG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // The library stays loaded for the life of the process, as objects and
  // factories of it may be held anywhere.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return CO_E_DLLNOTFOUND;
  auto entry = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (entry == nullptr) {
    // Nothing from the library has been handed out yet, so this load can be undone.
    FreeLibrary(module);
    return CO_E_ERRORINDLL;
  }
  return entry(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD contexts, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  void* factory = nullptr;
  HRESULT result = CoGetClassObject(clsid, contexts, nullptr, IID_IClassFactory, &factory);
  if (FAILED(result)) return result;
  auto* classFactory = static_cast<IClassFactory*>(factory);
  // The new object holds its own reference, so the factory is released whether or not this
  // succeeds, and the result is passed on unchanged.
  result = classFactory->CreateInstance(outer, iid, object);
  classFactory->Release();
  return result;
}

// Reads the class identifier as text from the name's CLSID sub key and parses it. Malformed text
// is reported like a missing key, and *clsid is then left unwritten.
HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid) {
  if (progid == nullptr || clsid == nullptr) return E_INVALIDARG;
  try {
    std::wstring text;
    if (!tarn::platform::ReadRegistryString(HKEY_CLASSES_ROOT, tarn::platform::FromUtf16(progid) + L"\\CLSID", L"",
                                            text))
      return REGDB_E_CLASSNOTREG;
    const std::u16string utf16 = tarn::com::Utf16Of(text);
    return SUCCEEDED(CLSIDFromString(utf16.c_str(), clsid)) ? S_OK : REGDB_E_CLASSNOTREG;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

// No apartment or count is kept, so these calls need no pairing and the functions above work
// without them.
HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize(void) {}
