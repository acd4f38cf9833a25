// The calling thread's function tables of the PDF library and the error
// frame that every sequence of library calls runs in.
//
// RunInFrame pushes a frame whose restore procedure jumps back into it, runs
// the body and pops the frame. When the library raises an error inside the
// body, control comes back here: the frame is popped and the library's code
// and text are handed back. The jump skips the body's own frame and the
// library's, so the body keeps no object with a destructor alive across a
// library call, and throws nothing (it records a failure and returns).
#pragma once

#include <csetjmp>
#include <cstdint>
#include <cstring>

#include "tarn/pdfl/PDFL.h"

namespace Tarn::pdf_detail {

// Import order of the tables in the thread's block.
enum TableIndex {
  kAcroSupport = 0,
  kCore = 1,
  kPDModel = 4,
  kASExtra = 11,
  kDLExtras = 14,
};

struct Tables {
  const PDFLCoreHFT* core;
  const PDFLAcroSupportHFT* support;
  const PDFLPDModelHFT* model;
  const PDFLASExtraHFT* extra;
  const PDFLDLExtrasHFT* extras;
};

// The calling thread's tables; PDFDocumentException 1101 when the thread
// has no started engine.
Tables ThreadTables();

struct FrameFailure {
  int32_t code = 0;
  char text[256];
};

void RestoreFrame(PDFLFrame* frame);

// The refusal, with the operation's error id, of a page larger than the
// library's fixed-point values and whole pixels hold at the resolution.
[[noreturn]] void ThrowPageTooLarge(int32_t id);

template <typename Body>
bool RunInFrame(const Tables& tables, FrameFailure& failure, Body& body) {
  PDFLFrame frame;
  if (setjmp(frame.jump) == 0) {
    tables.core->PushFrame(&frame, RestoreFrame);
    body();
    tables.core->PopFrame();
    return true;
  }
  tables.core->PopFrame();
  failure.code = tables.core->GetErrorCode();
  std::memset(failure.text, 0, sizeof(failure.text));
  tables.support->GetErrorString(failure.code, failure.text, sizeof(failure.text));
  failure.text[sizeof(failure.text) - 1] = '\0';
  return false;
}

}  // namespace Tarn::pdf_detail
