// The object base, class factories, table dispatch and error information
// of the in-process servers (see ComObject.h).
#include "tarn/platform/ComObject.h"

#include <cwctype>

#include "tarn/platform/Text.h"

namespace tarn::com {

ComObject::ComObject(IUnknown* outer, ComModule& module)
    : inner_(this), outer_(outer != nullptr ? outer : &inner_), module_(module) {
  module_.Lock();
}

ComObject::~ComObject() { module_.Unlock(); }

HRESULT ComObject::InnerUnknown::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  void* found = IsEqualIID(iid, IID_IUnknown) ? static_cast<IUnknown*>(this) : owner->FindInterface(iid);
  *object = found;
  if (found == nullptr) return E_NOINTERFACE;
  static_cast<IUnknown*>(found)->AddRef();
  return S_OK;
}

ULONG ComObject::InnerUnknown::AddRef() { return ++owner->count_; }

ULONG ComObject::InnerUnknown::Release() {
  const ULONG left = --owner->count_;
  if (left == 0) delete owner;
  return left;
}

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *object = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  return creator_(outer, iid, object);
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  if (lock) module_.Lock();
  else module_.Unlock();
  return S_OK;
}

// ---- Dispatch ---------------------------------------------------------------------
namespace {

bool SameName(const wchar_t* a, const OLECHAR* b) {
  for (;; ++a, ++b) {
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
    if (*a == 0) return true;
  }
}

// Holds the converted arguments of one call and frees what it made.
class ArgumentSet {
 public:
  explicit ArgumentSet(VARIANT* args) : args_(args) {}
  ~ArgumentSet() {
    for (int i = 0; i < count_; ++i)
      if (owned_[i]) VariantClear(&args_[i]);
  }
  ArgumentSet(const ArgumentSet&) = delete;
  ArgumentSet& operator=(const ArgumentSet&) = delete;
  void Own(int i) {
    owned_[i] = true;
    if (i + 1 > count_) count_ = i + 1;
  }

 private:
  VARIANT* args_;
  bool owned_[kMaxDispParams] = {};
  int count_ = 0;
};

}  // namespace

HRESULT Dispatcher::GetIDsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  if (names[0] == nullptr) return DISP_E_UNKNOWNNAME;
  const DispMember* found = nullptr;
  for (size_t i = 0; i < table.count; ++i) {
    if (SameName(table.members[i].name, names[0])) {
      found = &table.members[i];
      break;
    }
  }
  ids[0] = found != nullptr ? found->id : DISPID_UNKNOWN;
  HRESULT result = found != nullptr ? S_OK : DISP_E_UNKNOWNNAME;
  // Parameter names are not published.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

HRESULT Dispatcher::Invoke(const DispTable& table, void* self, DISPID id, WORD flags, DISPPARAMS* params,
                           VARIANT* result, UINT* argument_error) {
  if (params == nullptr) return E_INVALIDARG;
  if (params->cArgs > 64 || params->cNamedArgs > params->cArgs) return DISP_E_BADPARAMCOUNT;
  if (params->cArgs > 0 && params->rgvarg == nullptr) return E_INVALIDARG;
  if (params->cNamedArgs > 0 && params->rgdispidNamedArgs == nullptr) return E_INVALIDARG;
  // A property get may be asked as a method as well, as script hosts do.
  const WORD wanted = flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  const DispMember* member = nullptr;
  for (size_t i = 0; i < table.count; ++i) {
    const DispMember& m = table.members[i];
    if (m.id != id) continue;
    const bool put = (wanted & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (put ? m.kind == DISPATCH_PROPERTYPUT : (m.kind & wanted) != 0 ||
                                                   (m.kind == DISPATCH_PROPERTYGET && (wanted & DISPATCH_METHOD))) {
      member = &m;
      break;
    }
  }
  if (member == nullptr) return DISP_E_MEMBERNOTFOUND;
  // Named arguments: only the put's DISPID_PROPERTYPUT.
  if (member->kind == DISPATCH_PROPERTYPUT) {
    if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTFOUND;
  } else if (params->cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  int declared = 0;  // parameters that the caller passes
  for (int i = 0; i < member->count; ++i)
    if (member->params[i].kind != ParamKind::RetVal) ++declared;
  if (params->cArgs != static_cast<UINT>(declared)) return DISP_E_BADPARAMCOUNT;

  DispCall call;
  ArgumentSet owned(call.args_);
  VARIANT retval;
  VariantInit(&retval);
  int passed = 0;
  int retval_index = -1;
  for (int i = 0; i < member->count; ++i) {
    const DispParam& p = member->params[i];
    VariantInit(&call.args_[i]);
    if (p.kind == ParamKind::RetVal) {
      retval_index = i;
      retval.vt = p.type;
      call.outs_[i] = &retval.lVal;  // the value's storage, whatever its type
      continue;
    }
    // rgvarg holds the arguments last first; the put's value is the named one at 0.
    const UINT position = member->kind == DISPATCH_PROPERTYPUT ? 0 : params->cArgs - 1 - static_cast<UINT>(passed);
    ++passed;
    VARIANT& given = params->rgvarg[position];
    if (p.kind == ParamKind::Out) {
      // An out goes to the caller's storage of exactly that type, or to a
      // by-reference variant.
      if (given.vt == (VT_BYREF | p.type) && given.byref != nullptr) {
        call.outs_[i] = given.byref;
      } else if (given.vt == (VT_BYREF | VT_VARIANT) && given.pvarVal != nullptr) {
        VARIANT* target = given.pvarVal;
        VariantClear(target);
        target->vt = p.type;
        call.outs_[i] = &target->lVal;
      } else {
        if (argument_error != nullptr) *argument_error = position;
        return DISP_E_TYPEMISMATCH;
      }
      // The out's old value is the caller's; the member overwrites it.
      if (p.type == VT_BSTR || p.type == VT_UNKNOWN || p.type == VT_DISPATCH || (p.type & VT_ARRAY))
        *static_cast<void**>(call.outs_[i]) = nullptr;
      continue;
    }
    if (p.type & VT_ARRAY) {
      // Arrays are borrowed, never converted.
      VARIANT plain = given;
      if ((given.vt & VT_BYREF) && given.vt == (VT_BYREF | p.type) && given.pparray != nullptr) {
        plain.vt = p.type;
        plain.parray = *given.pparray;
      }
      VARTYPE element = 0;
      if (plain.vt != p.type || plain.parray == nullptr || plain.parray->cDims != 1 ||
          FAILED(SafeArrayGetVartype(plain.parray, &element)) || element != (p.type & ~VT_ARRAY)) {
        if (argument_error != nullptr) *argument_error = position;
        return DISP_E_TYPEMISMATCH;
      }
      call.args_[i].vt = p.type;
      call.args_[i].parray = plain.parray;
      continue;
    }
    const HRESULT converted = VariantChangeType(&call.args_[i], &given, 0, p.type);
    if (FAILED(converted)) {
      if (argument_error != nullptr) *argument_error = position;
      return converted == DISP_E_BADVARTYPE ? DISP_E_TYPEMISMATCH : converted;
    }
    owned.Own(i);
  }
  const HRESULT answered = member->call(self, call);
  if (retval_index >= 0) {
    if (SUCCEEDED(answered) && result != nullptr) {
      VariantClear(result);
      *result = retval;
    } else if (SUCCEEDED(answered)) {
      VariantClear(&retval);
    } else if (retval.vt == VT_BSTR || retval.vt == VT_UNKNOWN || retval.vt == VT_DISPATCH) {
      VariantClear(&retval);
    }
  } else if (result != nullptr) {
    VariantInit(result);
  }
  return answered;
}

// ---- Strings and error information ----------------------------------------------
std::u16string Utf16Of(std::wstring_view text) { return platform::ToUtf16(text); }

BSTR AllocBstr(std::wstring_view text) {
  const std::u16string utf16 = platform::ToUtf16(text);
  return SysAllocStringLen(utf16.data(), static_cast<UINT>(utf16.size()));
}

std::wstring FromBstr(BSTR text) {
  if (text == nullptr) return std::wstring();
  const UINT length = SysStringLen(text);
  UINT end = 0;
  while (end < length && text[end] != 0) ++end;
  return platform::FromUtf16(std::u16string_view(text, end));
}

std::wstring GuidText(REFGUID guid) {
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return platform::FromUtf16(std::u16string_view(text, 38));
}

HRESULT ReportError(HRESULT code, std::wstring_view description, REFIID iid, std::wstring_view source) {
  try {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return code;
    std::u16string text = platform::ToUtf16(description);
    std::u16string from = platform::ToUtf16(source);
    create->SetDescription(text.data());
    create->SetSource(from.data());
    create->SetGUID(iid);
    void* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, &info))) {
      SetErrorInfo(0, static_cast<IErrorInfo*>(info));
      static_cast<IErrorInfo*>(info)->Release();
    }
    create->Release();
  } catch (...) {
    // The code still reaches the caller, without its text.
  }
  return code;
}

}  // namespace tarn::com
