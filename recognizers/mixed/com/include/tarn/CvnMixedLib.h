// The type library CvnMixedLib of the CvnMixed2 in-process server: class
// ids, interface ids and the mixed-print interfaces in vtable order (each
// after the seven IDispatch slots). Dispatch ids are given beside each
// member; a script or C client finds the same members by name and id
// through IDispatch. The page recognizer and profile interfaces it derives
// from, the internal interfaces and the recognition type enumerations are
// the ones all recognizer servers share (tarn/CvnRecogInterfaces.h).
#pragma once

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/platform/Com.h"

// {7BF39927-5DDC-4852-8CA6-135F020D6CA3}, version 4.0, locale 0x409
inline constexpr GUID LIBID_CvnMixedLib = {0x7BF39927, 0x5DDC, 0x4852, {0x8C, 0xA6, 0x13, 0x5F, 0x02, 0x0D, 0x6C, 0xA3}};
// {E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}
inline constexpr GUID APPID_CvnMixed = {0xE387DAE1, 0x8B62, 0x4F59, {0xBF, 0x64, 0x14, 0xC7, 0x1F, 0xF7, 0xCD, 0xBB}};

inline constexpr CLSID CLSID_CvnPageRecognizerMixed = {0x083D8A72, 0x6676, 0x4546, {0xA4, 0x68, 0x9E, 0x7E, 0x8E, 0x72, 0xC6, 0x8E}};
inline constexpr CLSID CLSID_CvnPageRecogProfileMixed = {0xB07D135A, 0x7318, 0x41D7, {0x97, 0x60, 0x48, 0x7E, 0xBC, 0xF5, 0x82, 0xF7}};

inline constexpr IID IID_ICvnPageRecognizerMixed = {0x2100FF21, 0xF9DB, 0x4E15, {0x8B, 0x7A, 0xAD, 0x41, 0x78, 0x19, 0x9E, 0x28}};
inline constexpr IID IID_ICvnPageRecogProfileMixed = {0xA09F3587, 0x1FBB, 0x430A, {0xA8, 0x2B, 0x60, 0x3F, 0xCD, 0xF3, 0x87, 0x63}};

struct ICvnPageRecognizerMixed : ICvnPageRecognizer {};

struct ICvnPageRecogProfileMixed : ICvnPageRecogProfile {
  virtual HRESULT get_MachinePrintProfileID(LONG* value) = 0;          // 100
  virtual HRESULT put_MachinePrintProfileID(LONG value) = 0;
  virtual HRESULT get_HandPrintProfileID(LONG* value) = 0;             // 101
  virtual HRESULT put_HandPrintProfileID(LONG value) = 0;
  virtual HRESULT get_UseSingleProfileOnly(VARIANT_BOOL* value) = 0;   // 102
  virtual HRESULT put_UseSingleProfileOnly(VARIANT_BOOL value) = 0;
  virtual HRESULT get_MinHandPrint(LONG* value) = 0;                   // 103
  virtual HRESULT put_MinHandPrint(LONG value) = 0;
  virtual HRESULT get_RemoveLines(VARIANT_BOOL* value) = 0;            // 104
  virtual HRESULT put_RemoveLines(VARIANT_BOOL value) = 0;
};
