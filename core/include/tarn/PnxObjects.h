// The host's document-model objects as COM objects: a document, a page
// image and a character collection, each a thin wrapper of the Tarn object
// it holds (one reference). The recognizers' COM classes take them as
// arguments and reach the wrapped object through the internal interface,
// whose first own method hands it out without a reference.
//
// Only what the recognizers rely on is offered: IUnknown, IDispatch with no
// members of its own, and the internal interface.
#pragma once

#include "tarn/platform/Com.h"
#include "tarn/platform/Export.h"

namespace Tarn {
class XDocument;
class Image;
class XDocChars;
}  // namespace Tarn

struct IPnxXDocument : IDispatch {};
struct IPnxImage : IDispatch {};
struct IPnxXDocChars : IDispatch {};

struct IPnxXDocumentInt : IUnknown {
  virtual HRESULT GetXDocument(Tarn::XDocument** document) = 0;
};
struct IPnxImageInt : IUnknown {
  virtual HRESULT GetImage(Tarn::Image** image) = 0;
};
struct IPnxXDocCharsInt : IUnknown {
  virtual HRESULT GetXDocChars(Tarn::XDocChars** characters) = 0;
};

// {E5E57BEF-66CF-471D-B932-C7FB272E7AAB}
inline constexpr IID IID_IPnxXDocumentInt = {0xE5E57BEF, 0x66CF, 0x471D, {0xB9, 0x32, 0xC7, 0xFB, 0x27, 0x2E, 0x7A, 0xAB}};
// {2D3A5841-1883-4EDA-820F-56C5217F7C49}
inline constexpr IID IID_IPnxImageInt = {0x2D3A5841, 0x1883, 0x4EDA, {0x82, 0x0F, 0x56, 0xC5, 0x21, 0x7F, 0x7C, 0x49}};
// {DC2AC734-3026-45E7-93C0-A2A6BFAB0CFF}
inline constexpr IID IID_IPnxXDocCharsInt = {0xDC2AC734, 0x3026, 0x45E7, {0x93, 0xC0, 0xA2, 0xA6, 0xBF, 0xAB, 0x0C, 0xFF}};

// New wrappers with one reference for the caller; each takes a reference
// on the wrapped object and gives it back when the last reference goes.
TARN_C_EXPORT HRESULT PnxCreateXDocument(Tarn::XDocument* document, IPnxXDocument** object);
TARN_C_EXPORT HRESULT PnxCreateImage(Tarn::Image* image, IPnxImage** object);
TARN_C_EXPORT HRESULT PnxCreateXDocChars(Tarn::XDocChars* characters, IPnxXDocChars** object);
