// The counts of a pageprep batch and its summary line.
//
// Every page of an input ends in one of five ways: its result written, its
// result identical to its input and so not written (unless
// --write-unchanged), kept back because a result of its name is there
// already, failed (it could not be read, the library failed it or its
// result could not be written), or set aside unwritten because the run was
// stopped while its result file was still open. Beside these the verdicts
// an operator checks a batch by are counted per side (a back side too):
// sides turned by quarter turns, judged blank, judged colour. A worker sends
// its file's tally to the parent as one line of numbers.
#pragma once

#include <cstdint>
#include <string>

namespace pageprep_tool {

struct BatchTally {
  int64_t pages = 0;
  int64_t written = 0;
  int64_t unchanged = 0;
  int64_t kept = 0;
  int64_t failed = 0;
  int64_t stopped = 0;  // processed, but not written because the run stopped
  int64_t turned = 0;
  int64_t blank = 0;
  int64_t colour = 0;

  void add(const BatchTally& other);
  std::string encode() const;
  // False when the text is no encoded tally.
  static bool decode(const std::string& text, BatchTally* tally);
};

// "8 page(s) in 2 file(s), 3.4 s: 6 done (1 unchanged, not written), 1 kept,
// 1 failed; 2 turned, 1 blank, 3 colour"; when a signal stopped the run,
// "stopped by SIGINT: 5 page(s) in 2 of 8 file(s), ...", counting the files
// begun.
std::string summary_text(const BatchTally& tally, int64_t files_done, int64_t files, double seconds, int stop_signal);

}  // namespace pageprep_tool
