// The type library CvnA2iALib 4.0 of CvnA2iA2: the coclass
// CvnZoneRecognizerA2iA and its dual interface, and the class view of the
// object through which a caller that knows the class reaches the
// recognition: the object's first base is ISupportErrorInfo followed by
// GetRecognizer, SetRecognizer and Recognize (a pointer to it is what
// QueryInterface answers for IID_ISupportErrorInfo).
//
// Also the identifiers of the host's character collection class, which
// Recognize creates by class id for every field.
#pragma once

#include "tarn/PnxObjects.h"
#include "tarn/platform/Com.h"

namespace Tarn {
class ZoneRecognizerA2iA;
}

// {6A5B327D-A886-41AD-8195-C7081AA7756B}
inline constexpr IID IID_ICvnZoneRecognizerA2iA = {
    0x6A5B327D, 0xA886, 0x41AD, {0x81, 0x95, 0xC7, 0x08, 0x1A, 0xA7, 0x75, 0x6B}};
// {6AC6B1CD-B9ED-4C19-B95C-B48CCC5F214A}
inline constexpr CLSID CLSID_CvnZoneRecognizerA2iA = {
    0x6AC6B1CD, 0xB9ED, 0x4C19, {0xB9, 0x5C, 0xB4, 0x8C, 0xCC, 0x5F, 0x21, 0x4A}};
// {2DDC0F6F-56FB-4660-BB34-08BB78B6CCEC}
inline constexpr GUID LIBID_CvnA2iALib = {
    0x2DDC0F6F, 0x56FB, 0x4660, {0xBB, 0x34, 0x08, 0xBB, 0x78, 0xB6, 0xCC, 0xEC}};
// The host's character collection class and its interface.
// {FC3F85F3-B3CB-48D2-9979-6382C21FD93A}
inline constexpr CLSID CLSID_PnxXDocChars = {
    0xFC3F85F3, 0xB3CB, 0x48D2, {0x99, 0x79, 0x63, 0x82, 0xC2, 0x1F, 0xD9, 0x3A}};
// {1352D156-443B-41B1-A5F3-C85F5E287143}
inline constexpr IID IID_IPnxXDocChars = {
    0x1352D156, 0x443B, 0x41B1, {0xA5, 0xF3, 0xC8, 0x5F, 0x5E, 0x28, 0x71, 0x43}};

// Dual, automation-compatible; no members of its own.
struct ICvnZoneRecognizerA2iA : IDispatch {};

// The object's first base.
struct ICvnZoneRecognizerA2iAClass : ISupportErrorInfo {
  // The held recognizer, without a reference.
  virtual HRESULT GetRecognizer(Tarn::ZoneRecognizerA2iA** recognizer) = 0;
  // Gives up the held recognizer and holds `recognizer` (null: none).
  virtual HRESULT SetRecognizer(Tarn::ZoneRecognizerA2iA* recognizer) = 0;
  // `images`: a one-dimensional array whose elements' storage is each an
  // Image; the three outputs receive new arrays (BSTR, VT_R8, VT_UNKNOWN of
  // IPnxXDocChars objects) that the caller owns.
  virtual HRESULT Recognize(SAFEARRAY* images, BSTR tablePath, SAFEARRAY** texts, SAFEARRAY** confidences,
                            SAFEARRAY** characters) = 0;
  virtual ~ICvnZoneRecognizerA2iAClass() = default;
};
