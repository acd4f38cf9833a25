// The interfaces that every recognizer COM server of the system shares: the
// page recognizer and profile interfaces of the type libraries (in vtable
// order, after the seven IDispatch slots), the internal interfaces through
// which servers and the host reach the wrapped class objects (after the
// three IUnknown slots), and the recognition type enumerations.
#pragma once

#include "tarn/PnxObjects.h"
#include "tarn/platform/Com.h"

namespace Tarn {
// Forward declarations are enough here, since the internal interfaces pass these classes only as
// pointers.
class PageRecognizer;
class RecogProfile;
class PageRecogProfile;
}  // namespace Tarn

inline constexpr IID IID_ICvnPageRecognizer = {0x9AC3653F, 0x233B, 0x45DC, {0x90, 0xC2, 0x93, 0xD1, 0x23, 0xB1, 0x50, 0xA3}};
inline constexpr IID IID_ICvnPageRecognizerInt = {0x7FCE30BD, 0x2DC2, 0x47D4, {0xB5, 0x41, 0xF6, 0x09, 0x6E, 0x59, 0x5E, 0x4A}};
inline constexpr IID IID_ICvnRecogProfile = {0xE5F4B606, 0x289B, 0x4EAE, {0x94, 0x61, 0x65, 0xF6, 0x8B, 0xDE, 0xFC, 0xA4}};
inline constexpr IID IID_ICvnPageRecogProfile = {0x5A855C32, 0x6956, 0x4A2F, {0xB3, 0x72, 0x32, 0xE3, 0xC5, 0xEE, 0x65, 0x1E}};
inline constexpr IID IID_ICvnPageRecogProfileInt = {0x0A254521, 0x69C7, 0x4B79, {0x91, 0x55, 0xB2, 0xBD, 0xE9, 0xC1, 0x5D, 0x32}};
// The fixed 32-bit type lets both enumerations cross Invoke as VT_I4. RecogProfileComObject casts
// the wrapped profile's own numbers to them unchecked, so the values must agree.
enum CvnRecogType : int32_t { CvnRecogTypePage = 1, CvnRecogTypeZone = 2 };
enum CvnRecogSubtype : int32_t { CvnRecogSubtypeOcr = 1, CvnRecogSubtypeOmr = 2 };

// Declared ahead because Recognize takes a profile while CreateRecognizer, further down, hands
// back a recognizer.
struct ICvnPageRecogProfile;

struct ICvnPageRecognizer : IDispatch {
  virtual HRESULT get_Classname(BSTR* value) = 0;                  // 1
  virtual HRESULT get_Displayname(BSTR* value) = 0;                // 2
  virtual HRESULT get_Description(BSTR* value) = 0;                // 3
  virtual HRESULT Init() = 0;                                      // 4
  virtual HRESULT Deinit() = 0;                                    // 5
  // The implementation asks both objects for their internal interfaces, so another object that
  // merely implements the public ones fails with E_NOINTERFACE.
  virtual HRESULT Recognize(IPnxXDocument* document, ICvnPageRecogProfile* profile, LONG page) = 0;  // 6
  virtual HRESULT GetVersion(BSTR* engine, BSTR* build) = 0;       // 7
  virtual HRESULT get_IsParallelizable(VARIANT_BOOL* value) = 0;  // 8
};

struct ICvnPageRecognizerInt : IUnknown {
  virtual HRESULT GetPageRecognizer(Tarn::PageRecognizer** recognizer) = 0;
  virtual HRESULT SetPageRecognizer(Tarn::PageRecognizer* recognizer) = 0;
};

// The trailing numbers are dispatch ids, not vtable slots: a get and its put share an id but take
// two slots. Counting from 0 after IDispatch's seven, get_DataXML is slot 13 and put_DataXML 14,
// both id 8. Reordering members breaks compiled callers even if the ids stay.
struct ICvnRecogProfile : IDispatch {
  virtual HRESULT get_Classname(BSTR* value) = 0;                 // 1
  virtual HRESULT get_Displayname(BSTR* value) = 0;               // 2
  virtual HRESULT get_Description(BSTR* value) = 0;               // 3
  virtual HRESULT get_Type(CvnRecogType* value) = 0;              // 4
  virtual HRESULT get_Subtype(CvnRecogSubtype* value) = 0;        // 5
  virtual HRESULT GetControlInfo(BSTR* dll_name, BSTR* class_name) = 0;  // 7
  virtual HRESULT get_DataXML(BSTR* value) = 0;                   // 8
  // S_OK does not prove that the text was loaded: servers with kXmlFailuresAnswered false give it
  // for a failed load too.
  virtual HRESULT put_DataXML(BSTR value) = 0;
  virtual HRESULT get_Name(BSTR* value) = 0;                      // 9
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_Id(LONG* value) = 0;                        // 10
  virtual HRESULT put_Id(LONG value) = 0;
};

struct ICvnPageRecogProfile : ICvnRecogProfile {
  // Makes a new recognizer through CoCreateInstance, so its class must be registered. The profile
  // is not attached to it and has to be passed to Recognize.
  virtual HRESULT CreateRecognizer(ICvnPageRecognizer** recognizer) = 0;  // 20
  virtual HRESULT get_DetectOrientation(VARIANT_BOOL* value) = 0;         // 21
  virtual HRESULT put_DetectOrientation(VARIANT_BOOL value) = 0;
  virtual HRESULT GetWordSeparators(BSTR* value) = 0;                     // 22
};

// Both pairs reach the same wrapped profile, typed as base or page class, so either set replaces
// what both gets answer.
struct ICvnPageRecogProfileInt : IUnknown {
  virtual HRESULT GetRecogProfile(Tarn::RecogProfile** profile) = 0;
  virtual HRESULT SetRecogProfile(Tarn::RecogProfile* profile) = 0;
  // PageRecognizerComObject calls this for each recognition and does not release the pointer it
  // receives.
  virtual HRESULT GetPageRecogProfile(Tarn::PageRecogProfile** profile) = 0;
  virtual HRESULT SetPageRecogProfile(Tarn::PageRecogProfile* profile) = 0;
  // Where kRegistrationKeepsLibrary is set, each successful call also locks the module, with no
  // matching unlock here.
  virtual HRESULT RegisterFactory() = 0;
};
