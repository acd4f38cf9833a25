// Builds an engine result from the bytes and collects its words: the first
// bytes give the threshold, the word count the result claims and whether
// the list is there; then each 24 bytes make one word record (score, box
// floats, text length and whether the text is there) with its text taken
// from what follows. The claimed count is either the number of records
// built or a larger one with no list, so every pointer the binding follows
// is one the engine would own.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tarn/A2iADREngine.h"
#include "tarn/XDocWord.h"

namespace {
constexpr size_t kMaxInput = 64 * 1024;

template <typename T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof(T) ? size : sizeof(T);
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return 0;
  const double threshold = Take<double>(data, size);
  const uint8_t flags = Take<uint8_t>(data, size);
  std::vector<A2iARCWord> records;
  std::vector<std::string> texts;
  texts.reserve(size / 24 + 1);
  while (size >= 24) {
    A2iARCWord word;
    std::memset(&word, 0, sizeof word);
    word.score = Take<uint32_t>(data, size);
    word.left = Take<float>(data, size);
    word.right = Take<float>(data, size);
    word.top = Take<float>(data, size);
    word.bottom = Take<float>(data, size);
    const uint16_t length = Take<uint16_t>(data, size);
    const uint16_t hasText = Take<uint16_t>(data, size);
    const size_t n = length < size ? length : size;
    texts.emplace_back(reinterpret_cast<const char*>(data), n);
    data += n;
    size -= n;
    records.push_back(word);
    if (hasText & 1) records.back().text = texts.back().c_str();
  }
  A2iARCResult result;
  std::memset(&result, 0, sizeof result);
  result.words = (flags & 1) || records.empty() ? nullptr : records.data();
  result.wordCount = result.words == nullptr ? (flags >> 1) : static_cast<uint32_t>(records.size());
  std::vector<Tarn::XDocWord*> words;
  const bool ok = Tarn::A2iADREngine::CollectWords(result, words, threshold);
  if (!ok && !words.empty()) std::abort();
  if (words.size() > records.size()) std::abort();
  for (Tarn::XDocWord* w : words) {
    if (w->GetText().empty()) std::abort();
    w->Release();
  }
  return 0;
}
