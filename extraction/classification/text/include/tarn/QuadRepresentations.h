// The quad-gram representations of the text classifier.
//
// QuadIntRep ("Iqad"): one document: its quad-gram and trigram (key, count)
// pairs in ascending key order, the total quad-gram count and the key range
// A^3. Stream: count, size (32-bit each), then, when count is not 0, the
// number of quad-gram pairs, the pairs (key, count), the number of trigram
// pairs and the pairs. Reading refuses (false) a stream cut short, a key
// that is not below size, keys out of ascending order, or a size above
// kMaxSize.
//
// QuadClassRep ("Cqad"): the model of one class, a node of the class-model
// tree: summed counts of its documents, a dense table of A^3 smoothed
// negative log probabilities of each quad-gram given its trigram, and the
// lowest and highest energy met on the training documents. With N the
// model's quad-gram total, s = 1/N, q and t the counts of a quad-gram and
// of its trigram (key mod A^2):
//   q > 0: ln(t + s) - ln(q + s);  q = 0, t > 0: ln(t + s) + ln N;  else ln N.
// The energy of a document d is -(sum of count x table[key]) / count(d),
// its mean log probability under the model (0 for an empty document). A
// model is valid when it holds trigram and quad-gram counts; only valid
// models get a table, so no division by a count of 0 reaches the
// classifier. Stream version 1: version, minimum and maximum energy, the
// numbers of log values, quad-gram pairs and trigram pairs, class id, A,
// the number of child models (a 40-byte block after the version), the log
// values, the pairs and the child models' own streams. Reading refuses
// with FileIOException 2004 a stream cut short, a log-value count other
// than A^3, a key not below A^3, an alphabet above kMaxAlphabet and a tree
// deeper than kMaxDepth; another version gives BaseException 18.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "tarn/BayesClassifier.h"
#include "tarn/DocumentNode.h"
#include "tarn/Node.h"
#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class TARN_EXPORT QuadRepVal {
 public:
  QuadRepVal() = default;
  QuadRepVal(uint32_t index, uint32_t frequency) : m_index(index), m_frequency(frequency) {}
  void Set(uint32_t index, uint32_t frequency) {
    m_index = index;
    m_frequency = frequency;
  }
  void SetIndex(uint32_t index) { m_index = index; }
  uint32_t GetIndex() const { return m_index; }
  void SetFrequency(uint32_t frequency) { m_frequency = frequency; }
  uint32_t GetFrequency() const { return m_frequency; }
  bool operator==(const QuadRepVal& other) const = default;

 private:
  uint32_t m_index = 0;
  uint32_t m_frequency = 0;
};

class TARN_EXPORT QuadClassVal {
 public:
  QuadClassVal() = default;
  QuadClassVal(uint32_t index, double frequency) : m_index(index), m_frequency(frequency) {}
  void Set(uint32_t index, double frequency) {
    m_index = index;
    m_frequency = frequency;
  }
  void SetIndex(uint32_t index) { m_index = index; }
  uint32_t GetIndex() const { return m_index; }
  void SetFrequency(double frequency) { m_frequency = frequency; }
  double GetFrequency() const { return m_frequency; }

 private:
  uint32_t m_index = 0;
  double m_frequency = 0.0;
};

class TARN_EXPORT QuadIntRep : public Node, public Representation, public BayesCounts {
 public:
  // Keys of a stored representation stay below this (an alphabet of 1625).
  static constexpr uint32_t kMaxSize = 1625u * 1625u * 1625u;

  static RepTag GetDefaultTag() { return MakeRepTag("Iqad"); }
  // New objects with one reference; BaseException 5 without memory.
  static QuadIntRep* Create();
  static QuadIntRep* Create(RepTag tag);

  QuadIntRep(const QuadIntRep&) = default;
  QuadIntRep& operator=(const QuadIntRep&) = default;

  uint32_t GetCount() const { return m_count; }
  void SetCount(uint32_t count) { m_count = count; }
  uint32_t GetSize() const { return m_size; }
  void SetSize(uint32_t size) { m_size = size; }
  std::vector<QuadRepVal>& GetFeatureVec() { return m_features; }
  const std::vector<QuadRepVal>& GetFeatureVec() const { return m_features; }
  std::vector<QuadRepVal>& GetBiFeatureVec() { return m_biFeatures; }
  const std::vector<QuadRepVal>& GetBiFeatureVec() const { return m_biFeatures; }
  // Exchange the held vector with the argument.
  void SetRepresentation(std::vector<QuadRepVal>& features) { m_features.swap(features); }
  void SetBiRepresentation(std::vector<QuadRepVal>& features) { m_biFeatures.swap(features); }

  bool IsIdentical(const QuadIntRep& other) const;
  // Histogram intersection of the quad-gram counts over the smaller number
  // of distinct quad-grams; 0 when either has none. The other must be a
  // QuadIntRep (std::bad_cast otherwise).
  double dot(const Representation& other) const override;
  bool IsValid() const override { return !m_features.empty(); }
  uint32_t GetBayesCount() const override { return m_count; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;

 protected:
  explicit QuadIntRep(RepTag tag) : Representation(tag) {}
  ~QuadIntRep() override = default;

 private:
  uint32_t m_count = 0;
  uint32_t m_size = 0;
  std::vector<QuadRepVal> m_features;
  std::vector<QuadRepVal> m_biFeatures;
};

class TARN_EXPORT QuadClassRep : public DocumentNode, public Representation, public BayesCounts {
 public:
  static constexpr int32_t kStreamVersion = 1;
  static constexpr uint32_t kMaxAlphabet = 64;
  static constexpr uint32_t kMaxDepth = 64;

  static RepTag GetDefaultTag() { return MakeRepTag("Cqad"); }
  // New models with one reference; BaseException 5 without memory.
  static QuadClassRep* Create(const uint32_t* alphabetSize, uint32_t classId, DocumentNode* parent);
  static QuadClassRep* Create(uint32_t alphabetSize, RepTag tag, uint32_t classId, DocumentNode* parent);

  QuadClassRep(const QuadClassRep&) = default;
  QuadClassRep& operator=(const QuadClassRep&) = default;

  uint32_t GetAlphabetSize() const { return m_alphabetSize; }
  double GetMinimumEnergy() const { return m_minimumEnergy; }
  void SetMinimumEnergy(double value) { m_minimumEnergy = value; }
  double GetMaximumEnergy() const { return m_maximumEnergy; }
  void SetMaximumEnergy(double value) { m_maximumEnergy = value; }
  const std::vector<double>& GetLogRepresentation() const { return m_logRepresentation; }
  std::map<uint32_t, uint32_t>& GetFrequency2Map() { return m_triCounts; }
  std::map<uint32_t, uint32_t>& GetFrequency3Map() { return m_quadCounts; }
  void GetQuadGramFreq(std::vector<QuadRepVal>& pairs) const;
  void GetTriGramFreq(std::vector<QuadRepVal>& pairs) const;
  // Documents added to this model since it was made (not stored).
  uint32_t GetDocumentCount() const { return m_documents; }

  void CalculateLogRepresentation();
  double calculateEnergy(const QuadIntRep& document) const;
  // Minimum and maximum energy over the documents of the tree under root
  // with a QuadIntRep under tag; stores both, returns the minimum.
  double CalculateMinimumEnergy(DocumentNode* root, RepTag tag);

  void add(const Representation& other) override;
  double dot(const Representation& other) const override;
  bool IsValid() const override { return !m_triCounts.empty() && !m_quadCounts.empty(); }
  double GetMinimum() const override { return m_minimumEnergy; }
  double GetMaximum() const override { return m_maximumEnergy; }
  uint32_t GetBayesCount() const override { return m_documents; }
  bool Save(std::ostream* stream) override;
  bool Load(std::istream* stream) override;

 protected:
  QuadClassRep(uint32_t alphabetSize, RepTag tag, uint32_t classId, DocumentNode* parent);
  ~QuadClassRep() override = default;

 private:
  bool LoadAtDepth(std::istream* stream, uint32_t depth);

  uint32_t m_alphabetSize = 0;
  double m_minimumEnergy = 0.0;
  double m_maximumEnergy = 0.0;
  std::vector<double> m_logRepresentation;
  std::map<uint32_t, uint32_t> m_triCounts;
  std::map<uint32_t, uint32_t> m_quadCounts;
  uint32_t m_documents = 0;
};

}  // namespace Tarn
