// TextAnalyzer ("TextAnalyzer"): keeps a set of example documents as
// quad-gram representations, has the principal component analysis
// (PcaAnalyzer) learn from them and projects documents onto the learned
// components, each result under the tag "Txan".
//
// Example slots: activity 1 active, 0 newly inserted (during an insertion
// only), -1 removed (a free slot that the next insertion fills). Training on
// more than kMaxExamples documents keeps a reproducible random choice of
// kMaxExamples of them: the generator x = x * 214013 + 2531011, value
// (x >> 16) & 0x7FFF, seeded with kSeed, draws each position as
// floor(value * 2^-15 * n), always below n. Insert refuses (changes
// nothing) when the active and new examples would exceed kMaxExamples;
// Remove when three or fewer examples would remain.
//
// Stream (no version): the number of slots, each slot's QuadIntRep stream,
// the free-slot count, the number of activity values and the values, then
// the analysis' own stream. Reading refuses with FileIOException 2004 an
// activity count other than the slot count and a free-slot count above it;
// a stream cut short answers false. A copy shares the transformer and the
// examples, each kept alive until the last copy is gone.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "tarn/Classifier.h"
#include "tarn/PcaAnalyzer.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class QuadTransformer;
class QuadIntRep;

// The C runtime's classic linear congruential generator, ours so that the
// sampling is the same on every platform.
class TARN_EXPORT SampleRandom {
 public:
  explicit SampleRandom(uint32_t seed) : m_state(seed) {}
  int32_t Next() {
    m_state = m_state * 214013u + 2531011u;
    return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
  }
  // A position below n.
  uint32_t Position(uint32_t n) {
    return static_cast<uint32_t>(static_cast<double>(Next()) * (1.0 / 32768.0) * static_cast<double>(n));
  }

 private:
  uint32_t m_state;
};

class TARN_EXPORT TextAnalyzer : public Analyzer {
 public:
  static constexpr uint32_t kMaxExamples = 1000;
  static constexpr uint32_t kSeed = 1461643;

  static const std::wstring& GetName();
  static RepTag GetDefaultResultTag() { return MakeRepTag("Txan"); }
  // A new analyzer with one reference; BaseException 5 without memory.
  static TextAnalyzer* Create();

  TextAnalyzer(const TextAnalyzer& other) = default;
  TextAnalyzer& operator=(const TextAnalyzer& other) = default;
  ~TextAnalyzer() override = default;

  const std::wstring& GetAnalyzerName() const override { return GetName(); }
  RepTag GetExternalRepTag() const override;
  RepTag GetDefaultInternalRepTag() const override;
  void Train(DocumentNode* node, Cache* cache) override;
  void Insert(DocumentNode* node, Cache* cache) override;
  void Remove(DocumentNode* node, Cache* cache) override;
  void Run(DocumentNode* node, Cache* cache, bool batch) override;
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;

  uint32_t GetFreeSlots() const { return m_freeSlots; }
  const std::vector<int8_t>& GetActivity() const { return m_activity; }
  const std::vector<QuadIntRep*>& GetExamples() const { return *m_examples; }
  const PcaAnalyzer& GetPca() const { return m_pca; }

 protected:
  TextAnalyzer();

 private:
  using Examples = std::vector<QuadIntRep*>;
  static std::shared_ptr<Examples> NewExamples();
  void Represent(DocumentNode* node, Cache* cache);
  // The valid "Iqad" representations below node in pre-order.
  std::vector<QuadIntRep*> Candidates(DocumentNode* node, bool validOnly) const;

  uint32_t m_freeSlots = 0;
  std::vector<int8_t> m_activity;
  PcaAnalyzer m_pca;
  std::shared_ptr<QuadTransformer> m_transformer;
  std::shared_ptr<Examples> m_examples;
};

}  // namespace Tarn
