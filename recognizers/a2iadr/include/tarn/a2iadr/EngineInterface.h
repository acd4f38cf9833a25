// The DocumentReader engine's C interface as the cursive page recognizer
// calls it and the project's stand-in engine implements it: the structures
// the two exchange and the fifteen entry points.
//
// The structures are native: address fields are pointer-sized, so on a
// 64-bit build the members lie further apart than in the engine's 32-bit
// layout. The members come in the engine's order, and each comment gives
// the member's byte offset in that 32-bit layout. Only the members that
// the recognizer writes or reads are named; the rest of each structure is
// reserved space that belongs to the engine.
//
// Every entry point answers 0 for success, except A2iARC_GetLastError (the
// text of the calling thread's last failure, 8-bit, or null) and
// A2iARC_GetInputDocumentAdd (the default document's input structure, or
// null). Texts are 8-bit in the thread's ANSI code page.
#pragma once

#include <cstdint>

extern "C" {

// One item of the input document's item array (52 bytes); the recognizer
// always hands an empty array.
struct A2iARCInputItem {
  uint8_t reserved[52];
};

// The input document of the default document: the page to read.
struct A2iARCInputDocument {
  const char* imageName;        // 0x00 the page image's file name
  int32_t reserved04[2];        // 0x04
  int32_t imageCount;           // 0x0C set to 1
  int32_t reserved10[2];        // 0x10
  int32_t pageCount;            // 0x18 set to 1
  int32_t reserved1C[23];       // 0x1C
  int32_t rotation;             // 0x78 set to 0
  int32_t reserved7C;           // 0x7C
  int32_t resolution;           // 0x80 horizontal resolution, dpi
  int32_t imageFormat;          // 0x84 set to 2 (one byte per pixel, 1 for ink)
  int32_t reserved88[5];        // 0x88
  A2iARCInputItem* items;       // 0x9C
  int32_t itemCount;            // 0xA0
  int32_t reservedA4[3];        // 0xA4
};

// The persistent data of a channel: recognition settings that stay
// uploaded until freed (1944 bytes in the engine's layout).
struct A2iARCPersistentData {
  int32_t reserved00[3];        // 0x00
  int32_t language;             // 0x0C the language code
  int32_t reserved10[2];        // 0x10
  int32_t vocabularyKind;       // 0x18 2 when a vocabulary file is given
  const char* vocabularyPath;   // 0x1C the vocabulary file, 8-bit
  uint8_t reserved20[1944 - 0x20];
};

// The document-table record that A2iARC_OpenDocumentTableMemory fills
// (948 bytes in the engine's layout).
struct A2iARCDocumentTable {
  uint8_t reserved000[920];               // 0
  A2iARCPersistentData* persistentTemplate;  // 920 the table's persistent-data template
  uint8_t reserved924[948 - 924];         // 924
};

// One recognised word (108 bytes in the engine's layout).
struct A2iARCWord {
  int32_t reserved00;           // 0
  const char* text;             // 4 zero-terminated
  uint32_t score;               // 8 0 to 1000 and above
  uint8_t reserved12[80 - 12];  // 12
  float left;                   // 80 box in pixels, right and bottom inclusive
  float right;                  // 84
  float top;                    // 88
  float bottom;                 // 92
  uint8_t reserved96[108 - 96]; // 96
};

// The result of a request; the word records belong to the engine and stay
// valid until the request is closed.
struct A2iARCResult {
  uint8_t reserved000[952];     // 0
  A2iARCWord* words;            // 952 the first word record
  uint32_t wordCount;           // 956
  uint8_t reserved960[64];      // 960
};

typedef int32_t (*A2iARC_Init_t)(const char* parameterFolder);
typedef int32_t (*A2iARC_OpenChannel_t)(int32_t* channel);
typedef int32_t (*A2iARC_OpenDocumentTableMemory_t)(A2iARCDocumentTable* table, const char* text);
typedef int32_t (*A2iARC_GetDefaultDocument_t)(A2iARCDocumentTable* table, int32_t* document);
typedef A2iARCInputDocument* (*A2iARC_GetInputDocumentAdd_t)(int32_t document);
typedef int32_t (*A2iARC_DefineImageByteMemory_t)(A2iARCInputDocument* input, const uint8_t* pixels,
                                                   int32_t height, int32_t width);
typedef int32_t (*A2iARC_FreeAllPersistent_t)(int32_t channel);
typedef int32_t (*A2iARC_UploadPersistentData_t)(A2iARCPersistentData* data, int32_t channel);
typedef int32_t (*A2iARC_OpenRequest_t)(int32_t channel, int32_t* request, A2iARCInputDocument* input);
typedef int32_t (*A2iARC_GetResult_t)(int32_t channel, int32_t* request, A2iARCResult* result,
                                      int32_t timeout);
typedef int32_t (*A2iARC_CloseRequest_t)(int32_t channel, int32_t request);
typedef int32_t (*A2iARC_CloseDocument_t)(int32_t document);
typedef int32_t (*A2iARC_CloseDocumentTable_t)(A2iARCDocumentTable* table);
typedef int32_t (*A2iARC_CloseChannel_t)(int32_t channel);
typedef const char* (*A2iARC_GetLastError_t)();

}  // extern "C"
