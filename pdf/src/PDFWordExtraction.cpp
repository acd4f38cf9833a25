// Word extraction: the breaker table, the word finder's callback and the
// conversion of the word boxes into pixels.
//
// Each word the library's finder reports yields up to two PDFWords: A, of the
// characters without flag bit 15, and B, of those with it; each box is the
// hull of its characters' quads (a two-character word takes the word's own
// quad for both). A word whose every character carries bit 15 gives A no
// character box: A then takes the word's quad, so that no start value of the
// hull survives into the pixel conversion.
#include <algorithm>
#include <climits>
#include <exception>
#include <vector>

#include "internal/Engine.h"
#include "tarn/PDFDocumentException.h"
#include "tarn/PDFLibWrapper.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Text.h"

namespace Tarn {

using namespace pdf_detail;

namespace {

constexpr int32_t kMaxCharacters = 200;

int WholeValue(ASFixed v) { return static_cast<int16_t>((int64_t(v) + 32768) >> 16); }

// What the callback works with: the caller's vector and the first failure
// that stopped the enumeration (a C++ exception cannot pass the library).
struct Enumeration {
  std::vector<PDFWord*>* words;
  Tables tables;
  std::exception_ptr failure;
  ASText text;  // the library text in use, destroyed here after a library error
};

struct Box {
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  bool widened = false;
  void Widen(const ASFixedQuad& q) {
    const ASFixed hs[4] = {q.tl.h, q.tr.h, q.bl.h, q.br.h};
    const ASFixed vs[4] = {q.tl.v, q.tr.v, q.bl.v, q.br.v};
    for (int i = 0; i < 4; ++i) {
      left = std::min(left, hs[i]);
      right = std::max(right, hs[i]);
      top = std::min(top, vs[i]);
      bottom = std::max(bottom, vs[i]);
    }
    widened = true;
  }
};

// The word's text under the flags, as a new PDFWord, or null when empty.
// Library calls first; the PDFWord is made when no library call follows.
PDFWord* WordWithText(Enumeration& run, PDWord word, uint32_t flags) {
  const Tables& tables = run.tables;
  ASText text = tables.extra->TextNew();
  run.text = text;
  tables.model->WordGetText(word, flags, text);
  PDFWord* result = nullptr;
  if (!tables.extra->TextIsEmpty(text)) {
    const uint16_t* units = tables.extra->TextGetUnicode(text);
    size_t length = 0;
    while (units[length] != 0) ++length;
    result = PDFWord::Create();
    try {
      result->SetText(tarn::platform::FromUtf16(
          std::u16string_view(reinterpret_cast<const char16_t*>(units), length)));
    } catch (...) {
      result->Release();
      tables.extra->TextDestroy(text);
      run.text = nullptr;
      throw;
    }
  }
  tables.extra->TextDestroy(text);
  run.text = nullptr;
  return result;
}

}  // namespace

uint16_t* PDFLibWrapper::CreateWordBreakers(const wchar_t* breakCharacters, uint32_t& size) {
  const PDFLAcroSupportHFT* support = ThreadTables().support;
  size_t n = 0;
  while (breakCharacters != nullptr && breakCharacters[n] != L'\0') ++n;
  size = static_cast<uint32_t>(n * 12 + 6);
  auto* table = static_cast<uint16_t*>(support->Malloc(size));
  if (table == nullptr) return nullptr;
  std::vector<uint16_t> kept;
  for (size_t i = 0; i < n; ++i) {
    const wchar_t c = breakCharacters[i];
    if (c >= 33 && c < 65535) kept.push_back(static_cast<uint16_t>(c));
  }
  std::sort(kept.begin(), kept.end());
  size_t entries = 0;
  const auto add = [&](uint16_t first, uint16_t last, uint16_t type) {
    table[entries * 3] = first;
    table[entries * 3 + 1] = last;
    table[entries * 3 + 2] = type;
    ++entries;
  };
  if (kept.empty()) {
    // No text, or only ignored characters: everything from 33 up is a word
    // character.
    add(33, 65535, kPDFLCharLetter);
  } else {
    for (uint16_t c : kept) add(c, c, kPDFLCharBreak);
    if (kept.front() > 33) add(33, static_cast<uint16_t>(kept.front() - 1), kPDFLCharLetter);
    for (size_t i = 1; i < kept.size(); ++i) {
      if (kept[i] - kept[i - 1] > 1) {
        add(static_cast<uint16_t>(kept[i - 1] + 1), static_cast<uint16_t>(kept[i] - 1), kPDFLCharLetter);
      }
    }
    add(static_cast<uint16_t>(kept.back() + 1), 65535, kPDFLCharLetter);
  }
  size = static_cast<uint32_t>(entries * 6);
  return table;
}

uint16_t PDFLibWrapper::WordEnumProc(_t_PDWordFinder*, _t_PDWord* word, int, void* clientData) {
  auto* run = static_cast<Enumeration*>(clientData);
  const Tables& tables = run->tables;
  PDFWord* a = nullptr;
  PDFWord* b = nullptr;
  try {
    a = WordWithText(*run, word, 0x8100);
    if (a != nullptr) run->words->push_back(a);
  } catch (...) {
    if (a != nullptr) a->Release();
    run->failure = std::current_exception();
    return 0;
  }
  try {
    b = WordWithText(*run, word, 0x11FF);
    if (b != nullptr) run->words->push_back(b);
  } catch (...) {
    if (b != nullptr) b->Release();
    run->failure = std::current_exception();
    return 0;
  }
  // From here on every word is in the caller's vector: a library error
  // leaves nothing unowned.
  const int32_t count = std::min<int32_t>(tables.model->WordGetNumChars(word), kMaxCharacters);
  uint16_t flags[kMaxCharacters];
  tables.model->WordGetCharFlags(word, flags, count);
  Box boxA, boxB;
  for (int32_t i = 0; i < count; ++i) {
    ASFixedQuad quad;
    const bool given = count == 2 ? tables.model->WordGetQuad(word, 0, &quad) != 0
                                  : tables.model->WordGetCharQuad(word, i, &quad) != 0;
    if (!given) continue;
    if ((flags[i] & kPDFLCharFlagBit15) != 0) {
      if (b != nullptr) boxB.Widen(quad);
    } else if (a != nullptr) {
      boxA.Widen(quad);
    }
  }
  if (a != nullptr && !boxA.widened) {
    ASFixedQuad quad;
    if (tables.model->WordGetQuad(word, 0, &quad) != 0) boxA.Widen(quad);
  }
  if (a != nullptr) a->SetRect(boxA.left, boxA.top, boxA.right, boxA.bottom);
  if (b != nullptr) b->SetRect(boxB.left, boxB.top, boxB.right, boxB.bottom);
  return 1;
}

void PDFLibWrapper::ExtractText(int32_t pageIndex, PdfRotationType rotation,
                                const wchar_t* breakCharacters, std::vector<PDFWord*>& words) {
  if (m_document == nullptr) {
    throw PDFDocumentException(PDFErrorId::kNotLoaded, PDFDocumentException::MessageText(102));
  }
  const Tables tables = ThreadTables();
  auto* config = static_cast<PDFLWordFinderConfig*>(tables.support->Malloc(sizeof(PDFLWordFinderConfig)));
  if (config == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  *config = PDFLWordFinderConfig{};
  config->recordSize = sizeof(PDFLWordFinderConfig);
  config->disableTaggedPDF = 1;
  config->noXYSort = 1;
  config->noEncodingGuess = 1;
  config->noHyphenDetection = 1;
  config->noStyleInfo = 1;
  uint32_t breakerSize = 0;
  uint16_t* breakers = CreateWordBreakers(breakCharacters, breakerSize);
  config->charTypeTbl = breakers;
  config->charTypeTblSize = breakerSize;

  // Only the words this call appends are converted.
  const size_t first = words.size();
  Enumeration run{&words, tables, nullptr, nullptr};
  FrameFailure failure;
  PDWordFinder finder = nullptr;
  PDPage page = nullptr;
  bool fits = true;
  auto extract = [&] {
    finder = tables.model->WordFinderCreate(m_document, 0, 1, config);
    uint32_t extension = 0;
    ASCallback callback = tables.core->MakeCallback(&extension, reinterpret_cast<void*>(&WordEnumProc));
    tables.model->EnumWords(finder, pageIndex, callback, &run);
    tables.model->WordFinderDestroy(finder);
    finder = nullptr;
    if (run.failure) return;
    page = tables.model->AcquirePage(m_document, pageIndex);
    ASFixedMatrix m;
    fits = GetMatrix(page, rotation, &m);
    if (!fits) return;  // the page is released below
    for (size_t i = first; i < words.size(); ++i) {
      PDFWord* word = words[i];
      const ASFixedRect box{word->GetLeft(), word->GetTop(), word->GetRight(), word->GetBottom()};
      ASFixedRect out;
      tables.support->MatrixTransformRect(&out, &m, &box);
      word->SetRect(WholeValue(out.left), WholeValue(out.bottom), WholeValue(out.right),
                    WholeValue(out.top));
    }
    tables.model->ReleasePage(page);
    page = nullptr;
  };
  const bool ran = RunInFrame(tables, failure, extract);
  if (run.text != nullptr) tables.extra->TextDestroy(run.text);
  if (finder != nullptr) tables.model->WordFinderDestroy(finder);
  if (page != nullptr) tables.model->ReleasePage(page);
  if (breakers != nullptr) tables.support->Free(breakers);
  tables.support->Free(config);
  if (!ran) throw PDFDocumentException(PDFErrorId::kExtractText, failure.text, failure.code);
  if (run.failure) std::rethrow_exception(run.failure);
  if (!fits) {
    // The words found have no pixel boxes: none is handed out.
    for (size_t i = first; i < words.size(); ++i) words[i]->Release();
    words.resize(first);
    ThrowPageTooLarge(PDFErrorId::kExtractText);
  }
}

}  // namespace Tarn
