// The character code table and the quad-gram keys (see QuadTransformer.h).
#include "tarn/QuadTransformer.h"
#include "internal/ModuleStatics.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <type_traits>

#include "tarn/QuadRepresentations.h"
#include "tarn/TextRepresentation.h"

namespace Tarn {

namespace {

// Builds 34 codes, 0 to 33. Code 0 separates words and covers whatever is not set below, such as
// digits and spaces; the hyphen is 1 and the letters start at 2. Both cases of a letter share a
// code: 'A' is 65 - 63 = 2, and 'a' copies it.
std::vector<uint8_t> BuildTable() {
  std::vector<uint8_t> table(QuadTransformer::kTableSize, 0);
  table['-'] = 1;
  for (uint32_t c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<uint8_t>(c - 63);
  for (uint32_t c = 'a'; c <= 'z'; ++c) table[c] = table[c - 32];
  for (uint32_t c = 192; c <= 217; ++c) table[c] = table[c - 127];
  for (uint32_t c = 218; c <= 223; ++c) table[c] = static_cast<uint8_t>(28 + (c - 218));
  for (uint32_t c = 224; c <= 249; ++c) table[c] = table[c - 159];
  // Characters from 256 on fold into codes 2 to 33 by their place in a block of 32, so none of
  // them separates words. Cyrillic capital A, 1040, gives 16 + 2 = 18, and its small form, 1072,
  // gives 18 too.
  for (uint32_t c = 256; c < QuadTransformer::kTableSize; ++c) table[c] = static_cast<uint8_t>(c % 32 + 2);
  return table;
}

// Maps characters to codes, puts a 0 at both ends and shrinks each run of separators to one. "A
// b" with two spaces becomes 0, 2, 0, 3, 0. Text of separators alone leaves a single 0, which
// Count later rejects as too short.
template <class Char>
std::vector<uint8_t> NormalizeText(const std::vector<uint8_t>& table, const Char* text, uint32_t length) {
  std::vector<uint8_t> codes;
  if (text == nullptr || length == 0) return codes;
  codes.reserve(static_cast<size_t>(length) + 2);
  codes.push_back(0);
  uint8_t previous = 0;
  for (uint32_t i = 0; i < length; ++i) {
    using Unit = std::make_unsigned_t<Char>;
    // Plain char may be signed, so the byte 0xC0 would index at -64. As an unsigned unit it
    // indexes at 192. The table needs an entry for every value of the unit, 65536 for 16-bit text.
    const uint8_t code = table[static_cast<Unit>(text[i])];
    if (previous != 0 || code != 0) codes.push_back(code);
    previous = code;
  }
  if (previous != 0) codes.push_back(0);
  return codes;
}

// Sorted keys to (key, count) pairs.
std::vector<QuadRepVal> CountKeys(std::vector<uint32_t>& keys) {
  // Sorting brings equal keys together, so each run becomes one pair: 7, 3, 3 gives (3, 2) and (7,
  // 1). It also yields the strictly rising order that QuadIntRep::dot and the stream format need.
  std::sort(keys.begin(), keys.end());
  std::vector<QuadRepVal> pairs;
  for (size_t i = 0; i < keys.size();) {
    size_t j = i;
    while (j < keys.size() && keys[j] == keys[i]) ++j;
    pairs.emplace_back(keys[i], static_cast<uint32_t>(j - i));
    i = j;
  }
  keys.clear();
  return pairs;
}

}  // namespace

namespace {
const std::vector<uint8_t>* g_codeTable = nullptr;  // made at load, given back at unload
}  // namespace

const std::vector<uint8_t>& QuadTransformer::CodeTable() {
  // Takes no lock. Loading the module makes the first call.
  if (g_codeTable == nullptr) g_codeTable = new std::vector<uint8_t>(BuildTable());
  return *g_codeTable;
}

void ReleaseCodeTable() {
  delete g_codeTable;
  g_codeTable = nullptr;
}

// The number of distinct codes serves as the base of the keys in Count. This works because the
// codes run from 0 to 33 without gaps, so a difference of two codes is at most 33 and fits one
// base-34 digit.
QuadTransformer::QuadTransformer() : m_table(CodeTable()) {
  m_alphabetSize = static_cast<uint32_t>(std::set<uint8_t>(m_table.begin(), m_table.end()).size());
}

std::vector<uint8_t> QuadTransformer::Normalize(const char* text, uint32_t length) const {
  return NormalizeText(m_table, text, length);
}

std::vector<uint8_t> QuadTransformer::Normalize(const char16_t* text, uint32_t length) const {
  return NormalizeText(m_table, text, length);
}

// Slides a window of four codes over the text and builds each key from the distances of the later
// codes to the first. For 0, 2, 0, 3 the tri key is 2 + 34 * 0 = 2 and the quad key 2 + 1156 * 3 =
// 3470. Fewer than four codes give null, as for the text "A", which normalizes to 0, 2, 0.
QuadIntRep* QuadTransformer::Count(const std::vector<uint8_t>& codes) {
  if (codes.size() < 4) return nullptr;
  const uint32_t a = m_alphabetSize;
  const uint32_t a2 = a * a;
  m_triKeys.clear();
  m_quadKeys.clear();
  int t0 = codes[0], t1 = codes[1], t2 = codes[2];
  for (size_t p = 3; p < codes.size(); ++p) {
    const int f = codes[p];
    const uint32_t tri = static_cast<uint32_t>(std::abs(t1 - t0)) + a * static_cast<uint32_t>(std::abs(t2 - t0));
    m_triKeys.push_back(tri);
    m_quadKeys.push_back(tri + a2 * static_cast<uint32_t>(std::abs(f - t0)));
    t0 = t1;
    t1 = t2;
    t2 = f;
  }
  QuadIntRep* representation = QuadIntRep::Create();
  std::vector<QuadRepVal> quads = CountKeys(m_quadKeys);
  std::vector<QuadRepVal> tris = CountKeys(m_triKeys);
  representation->SetRepresentation(quads);
  representation->SetBiRepresentation(tris);
  // The number of windows, repeats included: five codes give two. The length test at the top keeps
  // the subtraction from wrapping.
  representation->SetCount(static_cast<uint32_t>(codes.size() - 3));
  representation->SetSize(a2 * a);
  return representation;
}

void QuadTransformer::DoTransform(Node* source, Node* target) {
  auto* text = dynamic_cast<TextRepresentation*>(source);
  if (text == nullptr || target == nullptr) return;
  std::vector<uint8_t> codes;
  const int32_t encoding = text->GetTextEncoding();
  if (encoding == TextRepresentation::kEncoding8Bit) {
    codes = Normalize(text->GetTextA(), text->GetCharCount());
  } else if (encoding == TextRepresentation::kEncodingUtf16) {
    codes = Normalize(text->GetTextW(), text->GetCharCount());
  }
  // The codes are a copy, so the text can go before the counting starts. An encoding other than
  // the two above leaves codes empty, and the target then gets no feature.
  text->ReleaseText();
  QuadIntRep* representation = Count(codes);
  if (representation != nullptr) target->AddFeature(representation);
}

}  // namespace Tarn
