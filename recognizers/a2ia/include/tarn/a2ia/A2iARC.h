// The plain-function interface of the A2iA CheckReader and FieldReader
// engines as CvnA2iA2 drives it: the fifteen A2iARC_ entry points and the
// records that pass through them. One header for both sides, the client in
// recognizers/a2ia and the stand-in engines in outside/a2ia.
//
// The records are native structs: address fields are pointer-sized and the
// value words of a field output are pointer-sized too, because a value word
// holds a text or array address for some value types. The named fields stand
// in the order of the engines' own layout; the comment of each field gives its
// byte offset in that (32-bit) layout. Fields the client neither writes nor
// reads are left out, except where a record without pointers keeps its size.
// The two engines lay out the input and the output record differently, so
// each has its own pair in its own namespace.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn::a2ia {

// Ids of engine objects (channel, document table, document, request).
using A2iARC_Id = uint32_t;
// A value word of a field output: a number, or an address.
using A2iARC_Word = uintptr_t;

// A box in the unit of its unit code: 0 and 2 millimetres, 1 metres,
// 3 pixels, 4 inches. 32 bytes, no pointers.
struct _A2iARC_Box {
  int32_t reserved0;   // 0x00
  float left;          // 0x04
  float right;         // 0x08
  float top;           // 0x0C
  float bottom;        // 0x10
  int32_t unit;        // 0x14
  int32_t reserved6;   // 0x18
  int32_t pageIndex;   // 0x1C
};
static_assert(sizeof(_A2iARC_Box) == 32 && offsetof(_A2iARC_Box, pageIndex) == 0x1C);

// A text with its length and score (a line-1 value of a cheque).
struct _A2iARC_CharactersScore {
  const char* text;    // 0x00
  int32_t length;      // 0x04
  uint32_t score;      // 0x08, per mille
};

// One recognised character: its text, score and box. 40 bytes.
struct A2iARC_Character {
  const char* text;    // 0x00, zero-terminated
  uint32_t score;      // 0x04, per mille
  _A2iARC_Box box;     // 0x08
};

// A set of character records. 12 bytes.
struct A2iARC_CharacterSet {
  A2iARC_Character* characters;  // 0x00
  int32_t count;                 // 0x04
  int32_t reserved;              // 0x08
};

// An entry of a list value (value type 7): a text and its length. 16 bytes.
struct A2iARC_ListEntry {
  const char* text;    // 0x00
  int32_t length;      // 0x04
  int32_t reserved[2];
};

// An entry of a words value (value type 9): a zero-terminated text in the
// third word. 16 bytes.
struct A2iARC_WordEntry {
  int32_t reserved0;   // 0x00
  int32_t reserved1;   // 0x04
  const char* text;    // 0x08
  int32_t reserved3;   // 0x0C
};

// The result of one field. 844 bytes, the same in both engines.
struct _A2iARC_FieldOutput {
  int32_t valueType;                  // 0x30
  A2iARC_Word words[5];               // 0xD0, 0xD4, 0xD8, 0xDC, 0xE0: w0 to w4
  int32_t valueStatus;                // 0x338: 4, no value
  A2iARC_CharacterSet* characterSets; // 0x33C
  int32_t characterSetCount;          // 0x340
};
inline constexpr int32_t kValueStatusNone = 4;

// A line-1 record of a cheque: 20 bytes, of which the first 12 are read.
struct A2iARC_Line1Record {
  _A2iARC_CharactersScore value;  // 0x00
  int32_t reserved[2];            // 0x0C
};

// The cheque part of a CheckReader output. 1948 bytes.
struct _A2iARC_CheckOutput {
  uint32_t amount;             // 0x14, cents
  uint32_t amountScore;        // 0x18
  int32_t currency;            // 0x1C
  _A2iARC_Box amountBox;       // 0x60
  _A2iARC_Box currencyBox;     // 0x80
  _A2iARC_Box dateBox;         // 0xF8
  _A2iARC_Box signatureBox;    // 0x21C
  _A2iARC_Box payeeBox;        // 0x278
  _A2iARC_Box codelineBox;     // 0x2DC
  _A2iARC_Box numberBox;       // 0x39C
  _A2iARC_Box memoBox;         // 0x3FC
  const char* payeeName;       // 0x51C, zero-terminated
  uint32_t payeeScore;         // 0x520
  int32_t dateDay;             // 0x55C
  int32_t dateMonth;           // 0x560
  int32_t dateYear;            // 0x564
  uint32_t dateScore;          // 0x568
  int32_t signature;           // 0x5AC
  uint32_t signatureScore;     // 0x5B0
  const char* codeline;        // 0x5B4
  int32_t codelineLength;      // 0x5B8
  uint32_t codelineScore;      // 0x5BC
  const char* memo;            // 0x658, zero-terminated
  uint32_t memoScore;          // 0x65C
  const char* number;          // 0x678
  int32_t numberLength;        // 0x67C
  uint32_t numberScore;        // 0x680
  A2iARC_Line1Record line1[12];  // 0x6AC, 0x6C0, ... 0x788
};

// The deposit-ticket part of a CheckReader output: no pointers, so its
// engine layout is kept whole. 184 bytes.
struct _A2iARC_DepositTicketOutput {
  int32_t reserved0;           // 0x00
  uint32_t amount;             // 0x04, cents
  uint32_t amountScore;        // 0x08
  int32_t currency;            // 0x0C
  int32_t reserved10[21];      // 0x10
  _A2iARC_Box amountBox;       // 0x64
  _A2iARC_Box currencyBox;     // 0x84
  int32_t reservedA4[5];       // 0xA4
};
static_assert(sizeof(_A2iARC_DepositTicketOutput) == 184);
static_assert(offsetof(_A2iARC_DepositTicketOutput, amount) == 0x04);
static_assert(offsetof(_A2iARC_DepositTicketOutput, currency) == 0x0C);
static_assert(offsetof(_A2iARC_DepositTicketOutput, amountBox) == 0x64);
static_assert(offsetof(_A2iARC_DepositTicketOutput, currencyBox) == 0x84);

// An entry of the extra-image array of an input record: one image after the
// first. 60 bytes in the engine layout.
struct A2iARC_ExtraImage {
  int32_t kind;           // 0x00: 0
  int32_t format;         // 0x04: 2
  int32_t present;        // 0x08: 1
  int32_t reserved0C;
  int32_t origin;         // 0x10: 0
  int32_t depth;          // 0x14: 2
  int32_t resolution;     // 0x18: dpi, 0 for a missing image
  int32_t reserved1C[2];
  int32_t storage;        // 0x24: 2
  int32_t height;         // 0x28
  int32_t width;          // 0x2C
  uint8_t* pixels;        // 0x30: one byte a pixel, rows without gaps
  int32_t size;           // 0x34: height x width
  int32_t reserved38;
};

// Output types.
inline constexpr int32_t kOutputFields = 1;         // an array of field outputs
inline constexpr int32_t kOutputSingleField = 2;    // FieldReader: one field output in place
inline constexpr int32_t kOutputDepositTicket = 4;  // CheckReader: the deposit-ticket part

namespace check_reader {

// The CheckReader input record.
struct _A2iARC_Input {
  const char* imageFileName;    // 0x00
  int32_t imagesReady;          // 0x0C: 1 once all images are in place
  int32_t firstImageSet;        // 0x18: 1
  int32_t firstImageOrigin;     // 0x7C: 0
  int32_t resolution;           // 0x84: dpi of the first image
  int32_t firstImageDepth;      // 0x90: 2
  A2iARC_ExtraImage* extraImages;  // 0xA8
  int32_t extraImageCount;      // 0xAC
  int32_t countrySwitchesOn;    // 0xBC: 1, the country switches apply
  int32_t country;              // 0x158: the engine's country number
  int32_t switch2;              // 0x18C
  int32_t switch1;              // 0x1E8
  int32_t switch6;              // 0x274
  int32_t switch4;              // 0x27C
  int32_t switch5;              // 0x2C8
  int32_t switch3;              // 0x2FC
  int32_t switch7;              // 0x314
};

// The CheckReader output record. 3612 bytes in the engine layout.
struct _A2iARC_Output {
  int32_t outputType;           // 0xBC
  union {
    _A2iARC_CheckOutput check;                  // 0x57C, output type 1
    _A2iARC_DepositTicketOutput depositTicket;  // 0x57C, output type 4
  };
  _A2iARC_FieldOutput* fields;  // 0xD18, output type 1
  int32_t fieldCount;           // 0xD1C
};

}  // namespace check_reader

namespace field_reader {

// The FieldReader input record.
struct _A2iARC_Input {
  const char* imageFileName;    // 0x00
  int32_t imagesReady;          // 0x0C
  int32_t firstImageSet;        // 0x18
  int32_t firstImageOrigin;     // 0x74
  int32_t resolution;           // 0x7C
  int32_t firstImageDepth;      // 0x88
  A2iARC_ExtraImage* extraImages;  // 0xA0
  int32_t extraImageCount;      // 0xA4
};

// The FieldReader output record. 1516 bytes in the engine layout.
struct _A2iARC_Output {
  int32_t outputType;           // 0xB4
  union {
    struct {
      _A2iARC_FieldOutput* fields;  // 0x290, output type 1
      int32_t fieldCount;           // 0x294
    } list;
    _A2iARC_FieldOutput single;     // 0x290, output type 2
  };
};

}  // namespace field_reader

// The entry points, as both engines export them with C linkage. The input
// and output records are those of the engine's namespace; the functions take
// them as untyped addresses so that one declaration serves both engines.
extern "C" {
using A2iARC_InitFn = int (*)(const char* parameterFolder);
using A2iARC_OpenChannelFn = int (*)(A2iARC_Id* channel);
using A2iARC_OpenChannelExtFn = int (*)(A2iARC_Id* channel, const char* parameters);
using A2iARC_OpenDocumentTableMemoryFn = int (*)(A2iARC_Id* table, const char* text, int32_t length);
using A2iARC_OpenDocumentTableFn = int (*)(A2iARC_Id* table, const char* path);
using A2iARC_OpenRequestFn = int (*)(A2iARC_Id channel, A2iARC_Id* request, void* input);
using A2iARC_DefineImageByteMemoryFn = int (*)(void* input, uint8_t* pixels, int32_t height, int32_t width);
using A2iARC_GetDefaultDocumentFn = int (*)(A2iARC_Id* table, A2iARC_Id* document);
using A2iARC_GetInputDocumentAddFn = void* (*)(A2iARC_Id document);
using A2iARC_GetResultFn = int (*)(A2iARC_Id channel, int32_t* unread, void* output, int32_t timeout);
using A2iARC_GetLastErrorFn = const char* (*)();
using A2iARC_CloseRequestFn = int (*)(A2iARC_Id channel, A2iARC_Id request);
using A2iARC_CloseDocumentFn = int (*)(A2iARC_Id document);
using A2iARC_CloseDocumentTableFn = int (*)(A2iARC_Id* table);
using A2iARC_CloseChannelFn = int (*)(A2iARC_Id channel);
}

// The fifteen names in slot order.
inline constexpr const char* kEntryPointNames[15] = {
    "A2iARC_Init",          "A2iARC_OpenChannel",         "A2iARC_OpenChannelExt",
    "A2iARC_OpenDocumentTableMemory", "A2iARC_OpenDocumentTable", "A2iARC_OpenRequest",
    "A2iARC_DefineImageByteMemory",   "A2iARC_GetDefaultDocument", "A2iARC_GetInputDocumentAdd",
    "A2iARC_GetResult",     "A2iARC_GetLastError",        "A2iARC_CloseRequest",
    "A2iARC_CloseDocument", "A2iARC_CloseDocumentTable",  "A2iARC_CloseChannel"};

}  // namespace tarn::a2ia
