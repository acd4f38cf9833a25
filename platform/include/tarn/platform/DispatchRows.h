// Rows of a dispatch table (ComObject.h) written one member a line: a
// property's get and put, a counted or indexed method. Each row's thunk
// calls the member through the interface `I` that the table's class hands
// to Invoke; a put's `Read` is the argument as the DispCall `c` holds it
// (c.Bstr(0), c.Bool(0), c.Long(0), ...).
//
//   const tarn::com::DispMember Profile::kMembers[] = {
//       TARN_DISP_GET(I, 1, Classname, VT_BSTR, BSTR),
//       TARN_DISP_PROP_S(I, 9, Name),
//       TARN_DISP_PROP_E(I, 102, Language, CvnA2iADRLanguage),
//   };
//
// Cost: none at run time; the rows are constant data.
#pragma once

#include "tarn/platform/ComObject.h"

#define TARN_DISP_RET(vt) {vt, ::tarn::com::ParamKind::RetVal}
#define TARN_DISP_IN(vt) {vt, ::tarn::com::ParamKind::In}
#define TARN_DISP_OUT(vt) {vt, ::tarn::com::ParamKind::Out}

// A property's get: `get_Name(T*)`, the value as the return value.
#define TARN_DISP_GET(I, id, Name, vt, T)                                                                        \
  {id, L## #Name, DISPATCH_PROPERTYGET,                                                                         \
   [](void* s, const ::tarn::com::DispCall& c) { return static_cast<I*>(s)->get_##Name(c.Out<T>(0)); }, 1, \
   {TARN_DISP_RET(vt)}}
// A property's put: `put_Name(Read)`.
#define TARN_DISP_PUT(I, id, Name, vt, Read)                                                                     \
  {id, L## #Name, DISPATCH_PROPERTYPUT,                                                                         \
   [](void* s, const ::tarn::com::DispCall& c) { return static_cast<I*>(s)->put_##Name(Read); }, 1,           \
   {TARN_DISP_IN(vt)}}

// Both of a text, flag, number or enumeration property.
#define TARN_DISP_PROP_S(I, id, Name) \
  TARN_DISP_GET(I, id, Name, VT_BSTR, BSTR), TARN_DISP_PUT(I, id, Name, VT_BSTR, c.Bstr(0))
#define TARN_DISP_PROP_B(I, id, Name) \
  TARN_DISP_GET(I, id, Name, VT_BOOL, VARIANT_BOOL), TARN_DISP_PUT(I, id, Name, VT_BOOL, c.Bool(0))
#define TARN_DISP_PROP_L(I, id, Name) \
  TARN_DISP_GET(I, id, Name, VT_I4, LONG), TARN_DISP_PUT(I, id, Name, VT_I4, c.Long(0))
#define TARN_DISP_PROP_E(I, id, Name, E) \
  TARN_DISP_GET(I, id, Name, VT_I4, E), TARN_DISP_PUT(I, id, Name, VT_I4, static_cast<E>(c.Long(0)))

// A method with one result: `Name(T*)`, the result as an out-argument
// (kind TARN_DISP_OUT) or as the return value (TARN_DISP_RET).
#define TARN_DISP_RESULT(I, id, Name, T, param)                                                          \
  {id, L## #Name, DISPATCH_METHOD,                                                                      \
   [](void* s, const ::tarn::com::DispCall& c) { return static_cast<I*>(s)->Name(c.Out<T>(0)); }, 1, \
   {param}}
