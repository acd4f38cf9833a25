// The type library CvnA2iADRLib of the CvnA2iADR2 in-process server: class
// ids, interface ids, dispatch ids, the language enumeration and the
// cursive interfaces in vtable order. The page recognizer and profile
// interfaces it derives from, and the internal interfaces, are the ones all
// recognizer servers share (tarn/CvnRecogInterfaces.h).
#pragma once

#include "tarn/CvnRecogInterfaces.h"
#include "tarn/platform/Com.h"

inline constexpr GUID LIBID_CvnA2iADRLib = {0xDD5D40B2, 0x5685, 0x4B35, {0xB3, 0x40, 0x6F, 0xA2, 0xFD, 0xC0, 0x46, 0x18}};
inline constexpr GUID APPID_CvnA2iADR = {0xEAF73171, 0xEDA7, 0x463A, {0xA7, 0xB0, 0x48, 0xEE, 0x40, 0xBC, 0x9E, 0x24}};

inline constexpr CLSID CLSID_CvnPageRecognizerA2iADR = {0xA067DB51, 0x5D4E, 0x4E33, {0x89, 0x01, 0xE6, 0xB6, 0x74, 0x42, 0x04, 0xDC}};
inline constexpr CLSID CLSID_CvnPageRecogProfileA2iADR = {0xAB1AE01F, 0x2E90, 0x4FCC, {0x81, 0x22, 0xAD, 0xC8, 0x4E, 0x4C, 0x4A, 0x1C}};
inline constexpr IID IID_ICvnPageRecognizerA2iADR = {0x1C9CD5AD, 0x5D6D, 0x4A00, {0x97, 0x3D, 0x70, 0x37, 0x64, 0xC5, 0x72, 0x66}};
inline constexpr IID IID_ICvnPageRecogProfileA2iADR = {0x3C5518D6, 0x933A, 0x40F7, {0x84, 0xE1, 0x05, 0x90, 0x62, 0xE9, 0xD9, 0xDB}};

enum CvnA2iADRLanguage : int32_t { CvnA2L_US = 1, CvnA2L_France = 2, CvnA2L_UK = 3, CvnA2L_DE = 14 };

struct ICvnPageRecognizerA2iADR : ICvnPageRecognizer {};

struct ICvnPageRecogProfileA2iADR : ICvnPageRecogProfile {
  virtual HRESULT GetLanguageCount(LONG* count) = 0;                                          // 100
  virtual HRESULT GetLanguageInfo(LONG index, CvnA2iADRLanguage* language, BSTR* name) = 0;   // 101
  virtual HRESULT get_Language(CvnA2iADRLanguage* value) = 0;                                 // 102
  virtual HRESULT put_Language(CvnA2iADRLanguage value) = 0;
  virtual HRESULT get_Vocabulary(BSTR* value) = 0;                                            // 103
  virtual HRESULT put_Vocabulary(BSTR value) = 0;
  virtual HRESULT get_Threshold(double* value) = 0;                                           // 104
  virtual HRESULT put_Threshold(double value) = 0;
};
