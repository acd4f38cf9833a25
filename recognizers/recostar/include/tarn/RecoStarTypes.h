// The enumerations of the RecoStar recognition settings. Each is 32 bits
// wide and held in a long-sized member; the COM interfaces mirror them value
// for value.
#pragma once

#include <cstdint>

namespace Tarn {

// The kind of print expected.
enum RecoStarFontType : int32_t {
  RSFT_Unknown = 0,
  RSFT_Fixed = 1,
  RSFT_HandPrint = 2,
  RSFT_MachinePrint = 3,
  RSFT_OCRA = 4,
  RSFT_OCRB = 5,
  RSFT_Farrington = 6,
  RSFT_CMC7 = 7,
  RSFT_E13B = 8,
};

// The kind of text expected.
enum RecoStarSyntaxType : int32_t {
  RSST_AlphaNum = 0,
  RSST_Num = 1,
  RSST_Amount = 2,
};

enum RecoStarTrigramType : int32_t {
  RSTT_Off = 0,
  RSTT_Sort = 1,
  RSTT_Reject = 2,
};

// Which recognition engines run.
enum RecoStarEngineType : int32_t {
  RSET_RecoStar = 1,
  RSET_PSW = 2,
  RSET_Both = 3,
};

enum RecoStarLinesType : int32_t {
  RSLT_Unknown = -1,
  RSLT_TextDocLayoutLines = -2,
  RSLT_TextDocLayoutSegments = -3,
  RSLT_TextDocLayoutSegments2 = -4,
};

enum RecoStarPitchType : int32_t {
  RSPT_Unknown = -1,
  RSPT_Fixed = -2,
  RSPT_Variable = -3,
};

// What an entry of the engine's country list is.
enum CountryType : int32_t {
  CT_None = 0,
  CT_Country = 1,
  CT_Language = 2,
};

}  // namespace Tarn
