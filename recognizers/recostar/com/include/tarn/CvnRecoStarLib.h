// The type library CvnRecoStarLib of the CvnRecoStar2 in-process server:
// class ids, interface ids, dispatch ids, enumerations and the interfaces in
// vtable order (each after the seven IDispatch slots, or the three IUnknown
// slots for the internal interfaces). A C++ client calls through these
// structs; a script or C client finds the same members by name and dispid.
#pragma once

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/PnxObjects.h"
#include "tarn/platform/Com.h"

namespace Tarn {
// The internal interfaces below pass only pointers to such classes, so names are enough and a COM
// client need not include their definitions.
class PageRecognizer;
class ZoneRecognizer;
class RecogProfile;
class PageRecogProfile;
class ZoneRecogProfile;
}  // namespace Tarn

// ---- Identifiers ---------------------------------------------------------------------
inline constexpr GUID LIBID_CvnRecoStarLib = {0x4DBE7A4C, 0x5637, 0x40EF, {0xAC, 0xBD, 0xFA, 0xB6, 0x29, 0x68, 0x75, 0x39}};
// The identifiers are part of the binary contract: clients and the registry find the server by
// these values, so an existing one must stay as it is. Being inline constexpr, they can be
// included in many source files without a separate definition.
inline constexpr GUID APPID_CvnRecoStar = {0x09ACDF03, 0x5F7E, 0x4ECB, {0x9B, 0x74, 0x89, 0x49, 0x64, 0xCB, 0x92, 0xBF}};

// Class ids name what a client can ask COM to create: recognizer and profile, each for pages and
// for zones.
inline constexpr CLSID CLSID_CvnPageRecognizerRecoStar = {0x386FB631, 0xAB6D, 0x4C92, {0x86, 0xE8, 0x69, 0xB1, 0x45, 0x50, 0xDA, 0x68}};
inline constexpr CLSID CLSID_CvnPageRecogProfileRecoStar = {0x849A2B2C, 0xDACD, 0x4539, {0x8E, 0xBA, 0x7A, 0x76, 0x4B, 0xC2, 0x8F, 0x52}};
inline constexpr CLSID CLSID_CvnZoneRecognizerRecoStar = {0x17ADACE1, 0x5EBA, 0x4EBA, {0xB6, 0x91, 0x90, 0x1D, 0xAB, 0x12, 0x2C, 0xC7}};
inline constexpr CLSID CLSID_CvnZoneRecogProfileRecoStar = {0xF5269FFE, 0x48A0, 0x4968, {0xB0, 0x0D, 0x0E, 0x47, 0x79, 0x01, 0xE4, 0x4D}};

// Interface ids are what QueryInterface compares. Under COM's rules an id stands for one fixed
// vtable layout, so a published interface that needs other slots gets a new id instead of a
// changed one.
inline constexpr IID IID_ICvnPageRecognizerRecoStar = {0xA5F2B83B, 0x1C4D, 0x4FC4, {0xB5, 0xFD, 0xAD, 0x9F, 0xA6, 0xAD, 0x5C, 0x7E}};
inline constexpr IID IID_ICvnPageRecogProfileRecoStar = {0x5CAB0412, 0x2A4A, 0x4780, {0x88, 0x61, 0xC3, 0x97, 0x06, 0xD6, 0x94, 0xFE}};
inline constexpr IID IID_ICvnZoneRecognizer = {0x6BEC6E54, 0xDED8, 0x4C4D, {0x98, 0xB9, 0x37, 0x99, 0xA4, 0x36, 0x6A, 0x0F}};
inline constexpr IID IID_ICvnZoneRecognizerRecoStar = {0xA5E57115, 0xA86E, 0x4859, {0xB4, 0xE1, 0xC6, 0x68, 0xF8, 0xB0, 0x6F, 0xFE}};
// Belongs to an internal interface, which derives from IUnknown and so cannot be reached by a
// script through IDispatch.
inline constexpr IID IID_ICvnZoneRecognizerInt = {0x53FD3A75, 0x4D63, 0x4D94, {0x91, 0x1A, 0x43, 0x0F, 0x56, 0x63, 0x1D, 0x6E}};
inline constexpr IID IID_ICvnZoneRecogProfile = {0x1A8E5D4B, 0xE195, 0x4488, {0x82, 0x5B, 0xC7, 0x20, 0xC5, 0xE5, 0x60, 0xBA}};
inline constexpr IID IID_ICvnZoneRecogProfileRecoStar = {0x4A5137C1, 0x7637, 0x491E, {0xB1, 0x9C, 0x6E, 0x13, 0x2F, 0x33, 0xDD, 0x41}};
inline constexpr IID IID_ICvnZoneRecogProfileInt = {0x597019F2, 0xC7E9, 0x4C0E, {0x85, 0x5A, 0x3E, 0x1D, 0xF3, 0x21, 0x34, 0xE9}};

// ---- Enumerations (the values of the engine adapter's) ----------------------------------
enum CvnRecoStarFontType : int32_t {
  // The numbers are written out because they, and not the names, cross the COM boundary; inserting
  // a font must not shift the others.
  CvnRSFT_Unknown = 0, CvnRSFT_Fixed = 1, CvnRSFT_Hand = 2, CvnRSFT_Machine = 3, CvnRSFT_OCRA = 4,
  CvnRSFT_OCRB = 5, CvnRSFT_Farrington = 6, CvnRSFT_CMC7 = 7, CvnRSFT_E13B = 8
};
// Zero is a real choice here, alphanumeric, and not an unknown value as it is for the fonts.
enum CvnRecoStarSyntaxType : int32_t { CvnRSST_AlphaNum = 0, CvnRSST_Num = 1, CvnRSST_Amount = 2 };
enum CvnRecoStarTrigramType : int32_t { CvnRSTT_Off = 0, CvnRSTT_Sort = 1, CvnRSTT_Reject = 2 };
// Both is the two engines' values combined as bits, 1 | 2 = 3. There is no name for 0, so a
// variable must be set before it is passed to put_Engine.
enum CvnRecoStarEngineType : int32_t { CvnRSET_RecoStar = 1, CvnRSET_PSW = 2, CvnRSET_Both = 3 };
enum CvnRecoStarLinesType : int32_t {
  // The named values are all negative, -1 to -4, so a zero-initialised variable matches none of
  // them, not even Unknown.
  CvnRSLT_Unknown = -1, CvnRSLT_TextDocLayoutLines = -2, CvnRSLT_TextDocLayoutSegments = -3,
  CvnRSLT_TextDocLayoutSegments2 = -4
};
// As with the lines, Unknown is -1 and not 0. One type serves both machine and hand pitch.
enum CvnRecoStarPitchType : int32_t { CvnRSPT_Unknown = -1, CvnRSPT_Fixed = -2, CvnRSPT_Variable = -3 };
// These names carry no prefix and the enum is unscoped, so None, Country and Language are global
// names wherever this header is included; a macro called None defined earlier would break the
// line. GetCountryInfo uses the type to say what kind of entry it returns.
enum CvnRecoStarCountryType : int32_t { None = 0, Country = 1, Language = 2 };

// ---- Recognizers --------------------------------------------------------------------------
struct ICvnPageRecogProfile;
// Needed ahead of its definition because recognizer and profile refer to each other: Recognize
// takes a profile, and the profile's CreateRecognizer returns a recognizer.
struct ICvnZoneRecogProfile;

// Adds no slot, so its vtable is that of the base interface; what it adds is an id of its own to
// query for.
struct ICvnPageRecognizerRecoStar : ICvnPageRecognizer {};

// The numbers at the line ends are dispids. With seven IDispatch slots in front and no property
// that can be written, the zero-based vtable index is the dispid plus 6: get_Classname is at 7,
// Recognize at 12, GetVersion at 14. Reordering the methods would make compiled clients call the
// wrong one.
struct ICvnZoneRecognizer : IDispatch {
  // As usual in COM, a string returned through a BSTR* belongs to the caller, who frees it with
  // SysFreeString.
  virtual HRESULT get_Classname(BSTR* value) = 0;    // 1
  virtual HRESULT get_Displayname(BSTR* value) = 0;  // 2
  virtual HRESULT get_Description(BSTR* value) = 0;  // 3
  virtual HRESULT Init() = 0;                        // 4
  virtual HRESULT Deinit() = 0;                      // 5
  // Reads one rectangle, given as left, top, width and height and not as right and bottom. The
  // text comes back as a new string, whereas characters is an object that the caller passes in.
  virtual HRESULT Recognize(IPnxImage* image, ICvnZoneRecogProfile* profile, LONG left, LONG top, LONG width,
                            LONG height, BSTR* text, double* confidence, IPnxXDocChars* characters) = 0;  // 6
  // The batch form: the four input arrays run in parallel, so rectangle i is made of element i of
  // each, and count says how many there are. Texts and confidences are returned as arrays, which
  // the caller has to destroy.
  virtual HRESULT Recognize2(IPnxImage* image, ICvnZoneRecogProfile* profile, LONG count, SAFEARRAY* lefts,
                             SAFEARRAY* tops, SAFEARRAY* widths, SAFEARRAY* heights, SAFEARRAY** texts,
                             SAFEARRAY** confidences) = 0;  // 7
  virtual HRESULT GetVersion(BSTR* engine, BSTR* build) = 0;  // 8
};
struct ICvnZoneRecognizerRecoStar : ICvnZoneRecognizer {};
// Carries the C++ object behind the COM object in and out. A raw C++ pointer means something only
// inside one process, so this interface is for in-process code built against the same classes. The
// two methods follow the IUnknown slots, at indexes 3 and 4.
struct ICvnZoneRecognizerInt : IUnknown {
  virtual HRESULT GetZoneRecognizer(Tarn::ZoneRecognizer** recognizer) = 0;
  virtual HRESULT SetZoneRecognizer(Tarn::ZoneRecognizer* recognizer) = 0;
};

// ---- Profiles -------------------------------------------------------------------------------


struct ICvnZoneRecogProfile : ICvnRecogProfile {
  // The dispid follows on from those of the inherited profile members, and the recognizer returned
  // carries a reference that the caller releases.
  virtual HRESULT CreateRecognizer(ICvnZoneRecognizer** recognizer) = 0;  // 20
};

// The RecoStar settings of both profile classes, dispids 100 to 129.
#define CVN_RECOSTAR_PROFILE_MEMBERS                                                              \
  virtual HRESULT GetLanguageCount(LONG* count) = 0;                                      /*100*/ \
  virtual HRESULT GetLanguageInfo(LONG index, BSTR* internal_name, BSTR* external_name) = 0; /*101*/ \
  virtual HRESULT get_Languages(BSTR* value) = 0;                                         /*102*/ \
  virtual HRESULT put_Languages(BSTR value) = 0;                                                  \
  virtual HRESULT get_WordSeparators(BSTR* value) = 0;                                    /*103*/ \
  virtual HRESULT put_WordSeparators(BSTR value) = 0;                                             \
  virtual HRESULT get_CorrectSplitNumbers(VARIANT_BOOL* value) = 0;                       /*104*/ \
  virtual HRESULT put_CorrectSplitNumbers(VARIANT_BOOL value) = 0;                                \
  virtual HRESULT get_Font(CvnRecoStarFontType* value) = 0;                               /*106*/ \
  virtual HRESULT put_Font(CvnRecoStarFontType value) = 0;                                        \
  virtual HRESULT get_Syntax(CvnRecoStarSyntaxType* value) = 0;                           /*107*/ \
  virtual HRESULT put_Syntax(CvnRecoStarSyntaxType value) = 0;                                    \
  virtual HRESULT get_TrigramMode(CvnRecoStarTrigramType* value) = 0;                     /*108*/ \
  virtual HRESULT put_TrigramMode(CvnRecoStarTrigramType value) = 0;                              \
  virtual HRESULT get_LogicalContext(VARIANT_BOOL* value) = 0;                            /*109*/ \
  virtual HRESULT put_LogicalContext(VARIANT_BOOL value) = 0;                                     \
  virtual HRESULT get_CharacterSet(BSTR* value) = 0;                                      /*110*/ \
  virtual HRESULT put_CharacterSet(BSTR value) = 0;                                               \
  virtual HRESULT get_Engine(CvnRecoStarEngineType* value) = 0;                           /*111*/ \
  virtual HRESULT put_Engine(CvnRecoStarEngineType value) = 0;                                    \
  virtual HRESULT get_Dictionary(BSTR* value) = 0;                                        /*112*/ \
  virtual HRESULT put_Dictionary(BSTR value) = 0;                                                 \
  virtual HRESULT GetDictionaryCount(LONG* count) = 0;                                    /*113*/ \
  virtual HRESULT GetDictionaryInfo(LONG index, BSTR* name) = 0;                          /*114*/ \
  virtual HRESULT get_VotingRisk(LONG* value) = 0;                                        /*115*/ \
  virtual HRESULT put_VotingRisk(LONG value) = 0;                                                 \
  virtual HRESULT get_VotingBias(LONG* value) = 0;                                        /*116*/ \
  virtual HRESULT put_VotingBias(LONG value) = 0;                                                 \
  virtual HRESULT get_IPP(BSTR* value) = 0;                                               /*117*/ \
  virtual HRESULT put_IPP(BSTR value) = 0;                                                        \
  virtual HRESULT GetIPPCount(LONG* count) = 0;                                           /*118*/ \
  virtual HRESULT GetIPPInfo(LONG index, BSTR* name) = 0;                                 /*119*/ \
  virtual HRESULT get_Lines(CvnRecoStarLinesType* value) = 0;                             /*120*/ \
  virtual HRESULT put_Lines(CvnRecoStarLinesType value) = 0;                                      \
  virtual HRESULT get_MachinePitch(CvnRecoStarPitchType* value) = 0;                      /*121*/ \
  virtual HRESULT put_MachinePitch(CvnRecoStarPitchType value) = 0;                               \
  virtual HRESULT get_HandPitch(CvnRecoStarPitchType* value) = 0;                         /*122*/ \
  virtual HRESULT put_HandPitch(CvnRecoStarPitchType value) = 0;                                  \
  virtual HRESULT get_DictComplete(VARIANT_BOOL* value) = 0;                              /*123*/ \
  virtual HRESULT put_DictComplete(VARIANT_BOOL value) = 0;                                       \
  virtual HRESULT GetIPPInfoLocalized(LONG index, BSTR* name) = 0;                        /*124*/ \
  virtual HRESULT GetCountryCount(LONG* count) = 0;                                       /*125*/ \
  virtual HRESULT GetCountryInfo(LONG index, BSTR* name, CvnRecoStarCountryType* type, LONG* code_page, \
                                 BSTR* languages) = 0;                                    /*126*/ \
  virtual HRESULT GetCountryLocalized(BSTR country, BSTR* localized) = 0;                 /*127*/ \
  virtual HRESULT IsCombinable(BSTR countries, BSTR* not_combinable, VARIANT_BOOL* result) = 0; /*128*/ \
  virtual HRESULT get_Pattern(BSTR* value) = 0;                                           /*129*/ \
  virtual HRESULT put_Pattern(BSTR value) = 0;

// The settings come in through a macro and not a second base class, because a COM interface has a
// single chain of bases and one vtable. Both profile interfaces thus list the same members in the
// same order.
struct ICvnPageRecogProfileRecoStar : ICvnPageRecogProfile {
  // Dispids do not give the slot here: a property has one dispid but two slots, get and put, and
  // 105 is not used. Font, dispid 106, has its get at offset 8 within the block, after the eight
  // slots of 100 to 104.
  CVN_RECOSTAR_PROFILE_MEMBERS
};

// Has two methods more than the page interface, placed behind the shared block. A member added at
// the end of the macro would therefore still move these two and break clients compiled against the
// old layout.
struct ICvnZoneRecogProfileRecoStar : ICvnZoneRecogProfile {
  CVN_RECOSTAR_PROFILE_MEMBERS
  virtual HRESULT TestRegex(BSTR pattern, BSTR* error_message, VARIANT_BOOL* result) = 0;        // 130
  // The verdict is in result, apart from the HRESULT, which is the status of the call itself.
  // VARIANT_TRUE is -1, so callers should compare with VARIANT_FALSE and not with 1.
  virtual HRESULT TestCharacterSet(BSTR value, BSTR* error_message, VARIANT_BOOL* result) = 0;   // 131
};


// Offers the same kind of access for profiles, once through the general base class and once as a
// zone profile, so that a caller which knows only RecogProfile needs no cast. Its slots start at
// index 3, which puts RegisterFactory at 7.
struct ICvnZoneRecogProfileInt : IUnknown {
  virtual HRESULT GetRecogProfile(Tarn::RecogProfile** profile) = 0;
  virtual HRESULT SetRecogProfile(Tarn::RecogProfile* profile) = 0;
  virtual HRESULT GetZoneRecogProfile(Tarn::ZoneRecogProfile** profile) = 0;
  virtual HRESULT SetZoneRecogProfile(Tarn::ZoneRecogProfile* profile) = 0;
  virtual HRESULT RegisterFactory() = 0;
};
