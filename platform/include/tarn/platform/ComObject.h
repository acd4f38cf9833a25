// Building blocks of in-process COM servers: the module lock count, an
// object base with interlocked reference counts and aggregation, class
// factories, dispatch by a table per class and error information.
//
// An object class derives from ComObject and from its interfaces, lists its
// interfaces in FindInterface and puts TARN_COM_UNKNOWN in its body, which
// sends the interfaces' IUnknown slots to the controlling unknown (the
// object itself, or the outer object of an aggregate).
//
// Dispatch: a class describes each member once (dispid, name, kind and the
// types of its parameters, outs and return value included) with a thunk that
// calls the member through the class's own vtable. Invoke converts the
// caller's arguments to the declared types (VariantChangeType), passes outs
// by reference and the return value into the result, and answers DISP_E_*
// for a wrong count, type or kind; names are found without regard to case.
#pragma once

#include <atomic>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "tarn/platform/Com.h"

namespace tarn::com {

// The lock count of one server library: live objects and LockServer calls.
struct ComModule {
  std::atomic<LONG> locks{0};
  void Lock() { locks.fetch_add(1); }
  void Unlock() { locks.fetch_sub(1); }
  HRESULT CanUnloadNow() const { return locks.load() == 0 ? S_OK : S_FALSE; }
};

class TARN_EXPORT ComObject {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // The non-delegating unknown: the identity of the object, and what the
  // outer object of an aggregate holds.
  IUnknown* Inner() { return &inner_; }
  IUnknown* Controlling() { return outer_; }

 protected:
  ComObject(IUnknown* outer, ComModule& module);
  virtual ~ComObject();
  // The interface pointer for iid without a reference, or null; IUnknown is
  // answered by the base.
  virtual void* FindInterface(REFIID iid) = 0;

 private:
  struct InnerUnknown : IUnknown {
    explicit InnerUnknown(ComObject* o) : owner(o) {}
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    ComObject* owner;
  };
  InnerUnknown inner_;
  IUnknown* outer_;
  ComModule& module_;
  std::atomic<ULONG> count_{0};
};

#define TARN_COM_UNKNOWN                                                                        \
  HRESULT QueryInterface(REFIID iid, void** object) override {                                 \
    return Controlling()->QueryInterface(iid, object);                                         \
  }                                                                                             \
  ULONG AddRef() override { return Controlling()->AddRef(); }                                  \
  ULONG Release() override { return Controlling()->Release(); }

// Creates a T (constructor T(IUnknown* outer)) and hands out iid; T's
// Construct() runs after the constructor and may fail the creation.
// Aggregation asks for IUnknown (else CLASS_E_NOAGGREGATION).
template <typename T>
HRESULT CreateComObject(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  T* created = new (std::nothrow) T(outer);
  if (created == nullptr) return E_OUTOFMEMORY;
  IUnknown* inner = created->Inner();
  inner->AddRef();
  HRESULT result = created->Construct();
  if (SUCCEEDED(result)) result = inner->QueryInterface(iid, object);
  inner->Release();
  return result;
}

// A class factory kept for the life of the library (its reference count
// does not end it).
class TARN_EXPORT ClassFactory : public IClassFactory {
 public:
  using Creator = HRESULT (*)(IUnknown* outer, REFIID iid, void** object);
  ClassFactory(ComModule& module, Creator creator) : module_(module), creator_(creator) {}
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ComModule& module_;
  Creator creator_;
};

// ---- Dispatch tables --------------------------------------------------------
enum class ParamKind : uint8_t { In, Out, RetVal };
struct DispParam {
  VARTYPE type;  // VT_I4, VT_R8, VT_BOOL, VT_BSTR, VT_UNKNOWN, VT_DISPATCH, VT_ARRAY|...
  ParamKind kind;
};

// The arguments of one Invoke in declaration order, converted; outs point
// at the caller's by-reference storage or at the result.
class TARN_EXPORT DispCall {
 public:
  LONG Long(int i) const { return args_[i].lVal; }
  double Double(int i) const { return args_[i].dblVal; }
  VARIANT_BOOL Bool(int i) const { return args_[i].boolVal; }
  BSTR Bstr(int i) const { return args_[i].bstrVal; }
  IUnknown* Unknown(int i) const { return args_[i].punkVal; }
  SAFEARRAY* Array(int i) const { return args_[i].parray; }
  template <typename T>
  T* Out(int i) const {
    return static_cast<T*>(outs_[i]);
  }

 private:
  friend class Dispatcher;
  VARIANT args_[12] = {};
  void* outs_[12] = {};
};

constexpr int kMaxDispParams = 12;
struct DispMember {
  DISPID id;
  const wchar_t* name;
  WORD kind;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  HRESULT (*call)(void* self, const DispCall& call);
  int count;  // parameters, the return value included
  DispParam params[kMaxDispParams];
};

struct DispTable {
  const DispMember* members;
  size_t count;
};
template <size_t N>
constexpr DispTable MakeDispTable(const DispMember (&members)[N]) {
  return DispTable{members, N};
}

class TARN_EXPORT Dispatcher {
 public:
  static HRESULT GetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids);
  // `self` is passed to the member's thunk as it is.
  static HRESULT Invoke(const DispTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                        VARIANT* result, UINT* argument_error);
};

// The IDispatch slots of a class whose table is `table` and whose thunks
// take `self` as the given interface.
#define TARN_COM_DISPATCH(table, Interface)                                                       \
  HRESULT GetTypeInfoCount(UINT* count) override {                                             \
    if (count == nullptr) return E_POINTER;                                                    \
    *count = 0;                                                                                \
    return S_OK;                                                                               \
  }                                                                                            \
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {                                 \
    if (info != nullptr) *info = nullptr;                                                      \
    return DISP_E_BADINDEX;                                                                    \
  }                                                                                            \
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {     \
    return ::tarn::com::Dispatcher::GetIDsOfNames(table, names, count, ids);                   \
  }                                                                                            \
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,     \
                 EXCEPINFO*, UINT* argument_error) override {                                  \
    return ::tarn::com::Dispatcher::Invoke(table, static_cast<Interface*>(this), id, flags,    \
                                           params, result, argument_error);                    \
  }

// ---- Strings and error information -------------------------------------------------
TARN_EXPORT BSTR AllocBstr(std::wstring_view text);
// The characters up to the first zero character; null gives "".
TARN_EXPORT std::wstring FromBstr(BSTR text);
TARN_EXPORT std::u16string Utf16Of(std::wstring_view text);
// Sets the thread's error information (description, interface, source) and
// answers `code`.
TARN_EXPORT HRESULT ReportError(HRESULT code, std::wstring_view description, REFIID iid,
                                std::wstring_view source);
TARN_EXPORT std::wstring GuidText(REFGUID guid);

}  // namespace tarn::com
