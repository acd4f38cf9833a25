// QuadTransformer: turns the text of a document into its quad-gram
// representation (QuadIntRep).
//
// Every character is mapped to a small code through a fixed table of 65536
// entries, indexed by the byte of an 8-bit text or the UTF-16 code unit of
// a wide text (a character above U+FFFF gives its two units):
//   '-' -> 1; 'A'..'Z' -> 2..27 and 'a'..'z' like their capitals;
//   192..217 and 224..249 like 'A'..'Z'; 218..223 -> 28..33;
//   256..65535 -> (unit mod 32) + 2; everything else (digits, space,
//   punctuation, controls, 123..191, 250..255) -> 0, the separator.
// The code string starts with 0, has one 0 between words (a run of
// separators becomes one) and ends with 0. Over every window of four codes
// (t0, t1, t2, f) two keys are counted, with A = 34 codes:
//   trigram key = |t1 - t0| + A |t2 - t0|
//   quad-gram key = trigram key + A^2 |f - t0|   (below A^3 = 39304)
// so "ab" (0 2 3 0) gives the keys 104 and 104. A text of fewer than four
// codes gives no representation. Stored models fit only texts coded with
// exactly this table. Cost: one lookup per character, then a sort of the
// keys (n log n).
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/Node.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TextRepresentation;
class QuadIntRep;

class TARN_EXPORT QuadTransformer : public Transformer {
 public:
  static constexpr uint32_t kTableSize = 65536;

  QuadTransformer();
  QuadTransformer(const QuadTransformer&) = default;
  QuadTransformer& operator=(const QuadTransformer&) = default;
  ~QuadTransformer() override = default;

  // The process-wide table, built on first use.
  static const std::vector<uint8_t>& CodeTable();

  void Release() override { delete this; }
  // A TextRepresentation source gives target a new QuadIntRep (a feature);
  // any other source, or a text of fewer than four codes, adds nothing.
  void DoTransform(Node* source, Node* target) override;
  virtual uint32_t GetAlphabetSize() const { return m_alphabetSize; }

  // The normalised code string of a text.
  std::vector<uint8_t> Normalize(const char* text, uint32_t length) const;
  std::vector<uint8_t> Normalize(const char16_t* text, uint32_t length) const;
  // A new representation of the codes (one reference), or null for fewer
  // than four codes.
  QuadIntRep* Count(const std::vector<uint8_t>& codes);

 private:
  std::vector<uint32_t> m_triKeys;   // working storage of one transform
  std::vector<uint32_t> m_quadKeys;  // working storage of one transform
  std::vector<uint8_t> m_table;
  uint32_t m_alphabetSize = 0;
};

}  // namespace Tarn
