// The type library CvnMixedLib of the CvnMixed2 in-process server: class
// ids, interface ids, enumerations and the interfaces in vtable order (each
// after the seven IDispatch slots, or the three IUnknown slots of the
// internal interfaces). Dispatch ids are given beside each member; a script
// or C client finds the same members by name and id through IDispatch.
#pragma once

#include "tarn/PnxObjects.h"
#include "tarn/platform/Com.h"

namespace Tarn {
class PageRecognizer;
class RecogProfile;
class PageRecogProfile;
}  // namespace Tarn

// {7BF39927-5DDC-4852-8CA6-135F020D6CA3}, version 4.0, locale 0x409
inline constexpr GUID LIBID_CvnMixedLib = {0x7BF39927, 0x5DDC, 0x4852, {0x8C, 0xA6, 0x13, 0x5F, 0x02, 0x0D, 0x6C, 0xA3}};
// {E387DAE1-8B62-4f59-BF64-14C71FF7CDBB}
inline constexpr GUID APPID_CvnMixed = {0xE387DAE1, 0x8B62, 0x4F59, {0xBF, 0x64, 0x14, 0xC7, 0x1F, 0xF7, 0xCD, 0xBB}};

inline constexpr CLSID CLSID_CvnPageRecognizerMixed = {0x083D8A72, 0x6676, 0x4546, {0xA4, 0x68, 0x9E, 0x7E, 0x8E, 0x72, 0xC6, 0x8E}};
inline constexpr CLSID CLSID_CvnPageRecogProfileMixed = {0xB07D135A, 0x7318, 0x41D7, {0x97, 0x60, 0x48, 0x7E, 0xBC, 0xF5, 0x82, 0xF7}};

inline constexpr IID IID_ICvnPageRecognizerMixed = {0x2100FF21, 0xF9DB, 0x4E15, {0x8B, 0x7A, 0xAD, 0x41, 0x78, 0x19, 0x9E, 0x28}};
inline constexpr IID IID_ICvnPageRecognizer = {0x9AC3653F, 0x233B, 0x45DC, {0x90, 0xC2, 0x93, 0xD1, 0x23, 0xB1, 0x50, 0xA3}};
inline constexpr IID IID_ICvnPageRecogProfileMixed = {0xA09F3587, 0x1FBB, 0x430A, {0xA8, 0x2B, 0x60, 0x3F, 0xCD, 0xF3, 0x87, 0x63}};
inline constexpr IID IID_ICvnPageRecogProfile = {0x5A855C32, 0x6956, 0x4A2F, {0xB3, 0x72, 0x32, 0xE3, 0xC5, 0xEE, 0x65, 0x1E}};
inline constexpr IID IID_ICvnRecogProfile = {0xE5F4B606, 0x289B, 0x4EAE, {0x94, 0x61, 0x65, 0xF6, 0x8B, 0xDE, 0xFC, 0xA4}};
inline constexpr IID IID_ICvnPageRecognizerInt = {0x7FCE30BD, 0x2DC2, 0x47D4, {0xB5, 0x41, 0xF6, 0x09, 0x6E, 0x59, 0x5E, 0x4A}};
inline constexpr IID IID_ICvnPageRecogProfileInt = {0x0A254521, 0x69C7, 0x4B79, {0x91, 0x55, 0xB2, 0xBD, 0xE9, 0xC1, 0x5D, 0x32}};

enum CvnRecogType : int32_t { CvnRecogTypePage = 1, CvnRecogTypeZone = 2 };
enum CvnRecogSubtype : int32_t { CvnRecogSubtypeOcr = 1, CvnRecogSubtypeOmr = 2 };

struct ICvnPageRecogProfile;

struct ICvnPageRecognizer : IDispatch {
  virtual HRESULT get_Classname(BSTR* value) = 0;                  // 1
  virtual HRESULT get_Displayname(BSTR* value) = 0;                // 2
  virtual HRESULT get_Description(BSTR* value) = 0;                // 3
  virtual HRESULT Init() = 0;                                      // 4
  virtual HRESULT Deinit() = 0;                                    // 5
  virtual HRESULT Recognize(IPnxXDocument* document, ICvnPageRecogProfile* profile, LONG page) = 0;  // 6
  virtual HRESULT GetVersion(BSTR* engine, BSTR* build) = 0;       // 7
  virtual HRESULT get_IsParallelizable(VARIANT_BOOL* value) = 0;  // 8
};
struct ICvnPageRecognizerMixed : ICvnPageRecognizer {};
struct ICvnPageRecognizerInt : IUnknown {
  virtual HRESULT GetPageRecognizer(Tarn::PageRecognizer** recognizer) = 0;
  virtual HRESULT SetPageRecognizer(Tarn::PageRecognizer* recognizer) = 0;
};

struct ICvnRecogProfile : IDispatch {
  virtual HRESULT get_Classname(BSTR* value) = 0;                        // 1
  virtual HRESULT get_Displayname(BSTR* value) = 0;                      // 2
  virtual HRESULT get_Description(BSTR* value) = 0;                      // 3
  virtual HRESULT get_Type(CvnRecogType* value) = 0;                     // 4
  virtual HRESULT get_Subtype(CvnRecogSubtype* value) = 0;               // 5
  virtual HRESULT GetControlInfo(BSTR* dll_name, BSTR* class_name) = 0;  // 7
  virtual HRESULT get_DataXML(BSTR* value) = 0;                          // 8
  virtual HRESULT put_DataXML(BSTR value) = 0;
  virtual HRESULT get_Name(BSTR* value) = 0;                             // 9
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_Id(LONG* value) = 0;                               // 10
  virtual HRESULT put_Id(LONG value) = 0;
};

struct ICvnPageRecogProfile : ICvnRecogProfile {
  virtual HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) = 0;  // 20
  virtual HRESULT get_DetectOrientation(VARIANT_BOOL* value) = 0;         // 21
  virtual HRESULT put_DetectOrientation(VARIANT_BOOL value) = 0;
  virtual HRESULT GetWordSeparators(BSTR* value) = 0;                     // 22
};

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

struct ICvnPageRecogProfileInt : IUnknown {
  virtual HRESULT GetRecogProfile(Tarn::RecogProfile** profile) = 0;
  virtual HRESULT SetRecogProfile(Tarn::RecogProfile* profile) = 0;
  virtual HRESULT GetPageRecogProfile(Tarn::PageRecogProfile** profile) = 0;
  virtual HRESULT SetPageRecogProfile(Tarn::PageRecogProfile* profile) = 0;
  virtual HRESULT RegisterFactory() = 0;
};
