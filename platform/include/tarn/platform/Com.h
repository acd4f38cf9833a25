// The COM subset that the in-process servers and their hosts use: result
// codes, GUIDs, BSTR, VARIANT and DISPPARAMS in the Windows layout, the
// standard interfaces as structs of pure virtual functions in COM slot
// order (no virtual destructor, so that a C caller's vtable sees exactly the
// COM slots), per-thread error information, the thread locale and object
// creation over registered in-process servers.
//
// OLECHAR is char16_t: a BSTR is UTF-16 with its 32-bit byte length stored
// before the first character and a zero unit after the last, as on Windows.
// Registry lookups go through Registry.h; the servers themselves are loaded
// by the platform loader (Module.h) from their InprocServer32 path.
#pragma once

#include <cstdint>

#include "tarn/platform/Export.h"
#include "tarn/platform/Types.h"

// ---- Result codes ----------------------------------------------------------
using SCODE = int32_t;
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define CLASS_E_CLASSNOTAVAILABLE (static_cast<HRESULT>(0x80040111u))
#define REGDB_E_READREGDB (static_cast<HRESULT>(0x80040150u))
#define REGDB_E_WRITEREGDB (static_cast<HRESULT>(0x80040151u))
#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CO_E_CLASSSTRING (static_cast<HRESULT>(0x800401F3u))
#define CO_E_DLLNOTFOUND (static_cast<HRESULT>(0x800401F8u))
#define CO_E_ERRORINDLL (static_cast<HRESULT>(0x800401F9u))
#define DISP_E_UNKNOWNINTERFACE (static_cast<HRESULT>(0x80020001u))
#define DISP_E_MEMBERNOTFOUND (static_cast<HRESULT>(0x80020003u))
#define DISP_E_PARAMNOTFOUND (static_cast<HRESULT>(0x80020004u))
#define DISP_E_TYPEMISMATCH (static_cast<HRESULT>(0x80020005u))
#define DISP_E_UNKNOWNNAME (static_cast<HRESULT>(0x80020006u))
#define DISP_E_NONAMEDARGS (static_cast<HRESULT>(0x80020007u))
#define DISP_E_BADVARTYPE (static_cast<HRESULT>(0x80020008u))
#define DISP_E_EXCEPTION (static_cast<HRESULT>(0x80020009u))
#define DISP_E_OVERFLOW (static_cast<HRESULT>(0x8002000Au))
#define DISP_E_BADINDEX (static_cast<HRESULT>(0x8002000Bu))
#define DISP_E_BADPARAMCOUNT (static_cast<HRESULT>(0x8002000Eu))
#define DISP_E_PARAMNOTOPTIONAL (static_cast<HRESULT>(0x8002000Fu))
#define SELFREG_E_TYPELIB (static_cast<HRESULT>(0x80040200u))
#define SELFREG_E_CLASS (static_cast<HRESULT>(0x80040201u))

// ---- GUIDs ------------------------------------------------------------------
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

// ---- Text, locale ----------------------------------------------------------
using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;
using LCID = DWORD;
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and a zero; answers the
// characters written with the zero (39), or 0 when `size` is below 39.
TARN_C_EXPORT int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// Reads the braced form (letters of either case); CO_E_CLASSSTRING for any
// other text.
TARN_C_EXPORT HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
TARN_C_EXPORT HRESULT IIDFromString(LPCOLESTR text, IID* iid);

TARN_C_EXPORT BSTR SysAllocString(const OLECHAR* text);
TARN_C_EXPORT BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
TARN_C_EXPORT BSTR SysAllocStringByteLen(const char* bytes, UINT length);
TARN_C_EXPORT void SysFreeString(BSTR text);
TARN_C_EXPORT UINT SysStringLen(BSTR text);
TARN_C_EXPORT UINT SysStringByteLen(BSTR text);
TARN_C_EXPORT int SysReAllocString(BSTR* text, const OLECHAR* value);

// The locale of the calling thread; a thread starts with LOCALE_SYSTEM_DEFAULT.
TARN_C_EXPORT LCID GetThreadLocale(void);
TARN_C_EXPORT BOOL SetThreadLocale(LCID locale);

// ---- VARIANT ---------------------------------------------------------------
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using DISPID = LONG;
using MEMBERID = DISPID;
using DATE = double;
#define VARIANT_TRUE (static_cast<VARIANT_BOOL>(-1))
#define VARIANT_FALSE (static_cast<VARIANT_BOOL>(0))

enum VARENUM : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_CY = 6,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_DECIMAL = 14,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_INT = 22,
  VT_UINT = 23,
  VT_VOID = 24,
  VT_HRESULT = 25,
  VT_SAFEARRAY = 27,
  VT_ARRAY = 0x2000,
  VT_BYREF = 0x4000,
};

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    double dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    DATE date;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    BYTE* pbVal;
    SHORT* piVal;
    LONG* plVal;
    LONGLONG* pllVal;
    FLOAT* pfltVal;
    double* pdblVal;
    VARIANT_BOOL* pboolVal;
    SCODE* pscode;
    BSTR* pbstrVal;
    IUnknown** ppunkVal;
    IDispatch** ppdispVal;
    SAFEARRAY** pparray;
    VARIANT* pvarVal;
    void* byref;
    INT intVal;
    UINT uintVal;
    // Record values take two pointers; they fix the size of the union.
    struct {
      void* pvRecord;
      void* pRecInfo;
    } record;
  };
};
using VARIANTARG = VARIANT;
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*), "VARIANT in the Windows layout");

TARN_C_EXPORT void VariantInit(VARIANT* value);
TARN_C_EXPORT HRESULT VariantClear(VARIANT* value);
TARN_C_EXPORT HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);
// Converts to VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_UNKNOWN or VT_DISPATCH (not arrays)
// (by-reference sources are read through); DISP_E_TYPEMISMATCH,
// DISP_E_OVERFLOW or DISP_E_BADVARTYPE when that cannot be done. `flags`
// is accepted and not used.
TARN_C_EXPORT HRESULT VariantChangeType(VARIANT* destination, const VARIANT* source, USHORT flags,
                                        VARTYPE type);

// ---- SAFEARRAY: one dimension of long, double or BSTR ----------------------
struct SAFEARRAYBOUND {
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  ULONG cLocks;
  void* pvData;
  SAFEARRAYBOUND rgsabound[1];
};
#define FADF_BSTR 0x0100u
#define FADF_HAVEVARTYPE 0x0080u
#define FADF_UNKNOWN 0x0200u
// VT_I4, VT_R8, VT_BSTR or VT_UNKNOWN; null for another type or a size past
// 2^28. An IUnknown array holds one reference per element: put and get add
// one, destroy gives them back.
TARN_C_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count);
TARN_C_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* array);
TARN_C_EXPORT HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
TARN_C_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
TARN_C_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
// A BSTR element is copied in and out; DISP_E_BADINDEX outside the bounds.
TARN_C_EXPORT HRESULT SafeArrayGetElement(SAFEARRAY* array, const LONG* index, void* value);
TARN_C_EXPORT HRESULT SafeArrayPutElement(SAFEARRAY* array, const LONG* index, void* value);
// The number of dimensions (0 for null); lock counting (a locked array is
// not destroyed); the address of an element's storage.
TARN_C_EXPORT UINT SafeArrayGetDim(SAFEARRAY* array);
TARN_C_EXPORT HRESULT SafeArrayLock(SAFEARRAY* array);
TARN_C_EXPORT HRESULT SafeArrayUnlock(SAFEARRAY* array);
TARN_C_EXPORT HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const LONG* index, void** element);

// ---- Dispatch ---------------------------------------------------------------
#define DISPID_UNKNOWN (-1)
#define DISPID_VALUE 0
#define DISPID_PROPERTYPUT (-3)
#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPATCH_PROPERTYPUTREF 0x8u

struct DISPPARAMS {
  VARIANTARG* rgvarg;  // the arguments, last one first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  PVOID pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

// ---- Interfaces ---------------------------------------------------------------
// Each is a struct of pure virtual functions in slot order; the GNU C++ ABI
// lays the vtable out in declaration order, which is what a C client indexes.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
};

struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;
};

// Type information is not offered (GetTypeInfoCount answers 0).
struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argument_error) = 0;
};

struct ISupportErrorInfo : IUnknown {
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

struct IErrorInfo : IUnknown {
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* help_file) = 0;
  virtual HRESULT GetHelpContext(DWORD* help_context) = 0;
};

struct ICreateErrorInfo : IUnknown {
  virtual HRESULT SetGUID(REFGUID guid) = 0;
  virtual HRESULT SetSource(LPOLESTR source) = 0;
  virtual HRESULT SetDescription(LPOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPOLESTR help_file) = 0;
  virtual HRESULT SetHelpContext(DWORD help_context) = 0;
};

TARN_EXPORT extern const IID IID_IUnknown;
TARN_EXPORT extern const IID IID_IClassFactory;
TARN_EXPORT extern const IID IID_IDispatch;
TARN_EXPORT extern const IID IID_ISupportErrorInfo;
TARN_EXPORT extern const IID IID_IErrorInfo;
TARN_EXPORT extern const IID IID_ICreateErrorInfo;
TARN_EXPORT extern const IID IID_NULL;

// Error information of the calling thread. SetErrorInfo takes a reference
// (null clears); GetErrorInfo hands the thread's object over and clears it,
// S_FALSE and null when there is none.
TARN_C_EXPORT HRESULT CreateErrorInfo(ICreateErrorInfo** info);
TARN_C_EXPORT HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info);
TARN_C_EXPORT HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** info);

// ---- Creation -------------------------------------------------------------------
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

// Only in-process servers exist here: without CLSCTX_INPROC_SERVER in the
// contexts, REGDB_E_CLASSNOTREG. The server's library is found through
// HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, loaded once and kept
// loaded; its DllGetClassObject hands out the factory.
TARN_C_EXPORT HRESULT CoGetClassObject(REFCLSID clsid, DWORD contexts, void* server_info, REFIID iid,
                                       void** object);
TARN_C_EXPORT HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD contexts, REFIID iid,
                                       void** object);
// HKEY_CLASSES_ROOT\<progid>\CLSID; REGDB_E_CLASSNOTREG when it is not there
// or not a class id.
TARN_C_EXPORT HRESULT CLSIDFromProgID(LPCOLESTR progid, CLSID* clsid);
// Accepted for hosts that call them; there are no apartments to set up.
TARN_C_EXPORT HRESULT CoInitialize(void* reserved);
TARN_C_EXPORT HRESULT CoInitializeEx(void* reserved, DWORD flags);
TARN_C_EXPORT void CoUninitialize(void);

// The signatures of the in-process server entry points.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
