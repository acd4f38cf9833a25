// The quad-gram representations and their streams (see
// QuadRepresentations.h).
#include "tarn/QuadRepresentations.h"

#include <cmath>
#include <istream>
#include <new>
#include <ostream>

#include "internal/TextResources.h"
#include "tarn/Exceptions.h"
#include "tarn/RepFactory.h"
#include "tarn/StreamHelper.h"

namespace Tarn {

namespace {

constexpr int32_t kErrorVersion = 18;

// Unsigned values cross the stream as signed 32-bit longs. The casts keep the bit pattern, so
// 0xFFFFFFFF is written as -1 and ReadU32 turns it back into 0xFFFFFFFF.
void WriteU32(std::ostream* stream, uint32_t value) { StreamHelper::WriteLong(stream, static_cast<int32_t>(value)); }
uint32_t ReadU32(std::istream* stream) { return static_cast<uint32_t>(StreamHelper::ReadLong(stream)); }

void WritePairs(std::ostream* stream, const std::vector<QuadRepVal>& pairs) {
  for (const QuadRepVal& pair : pairs) {
    WriteU32(stream, pair.GetIndex());
    WriteU32(stream, pair.GetFrequency());
  }
}

// Reads count pairs whose keys rise and stay below limit; false otherwise.
// Pairs are appended as they are read, so a forged count allocates no more
// than the stream holds.
bool ReadPairs(std::istream* stream, uint32_t count, uint32_t limit, std::vector<QuadRepVal>& pairs) {
  pairs.clear();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t key = ReadU32(stream);
    const uint32_t frequency = ReadU32(stream);
    // Keys must rise strictly, so a repeated key is refused as well. QuadIntRep::dot merges on
    // this order, and QuadClassRep relies on it when it appends to its maps. With limit 8, the
    // keys 1, 5, 5 fail at the second 5, and pairs still holds the first two, so callers must drop
    // it on false.
    if (key >= limit || (!pairs.empty() && key <= pairs.back().GetIndex())) return false;
    pairs.emplace_back(key, frequency);
  }
  return true;
}

}  // namespace

// ---- QuadIntRep ----

QuadIntRep* QuadIntRep::Create() { return Create(GetDefaultTag()); }

// The result carries one reference, which the caller hands on or releases. Lack of memory for the
// object is thrown, so callers use the pointer without a null test.
QuadIntRep* QuadIntRep::Create(RepTag tag) {
  struct Made : QuadIntRep {
    explicit Made(RepTag t) : QuadIntRep(t) {}
  };
  QuadIntRep* representation = new (std::nothrow) Made(tag);
  if (representation == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  representation->AddRefCount();
  return representation;
}

// Compares content, not address, so two documents with the same text match. TextAnalyzer::Remove
// finds the slot to free this way.
bool QuadIntRep::IsIdentical(const QuadIntRep& other) const {
  return m_count == other.m_count && m_size == other.m_size && m_features == other.m_features &&
         m_biFeatures == other.m_biFeatures;
}

// Walks both sorted key lists in step, adds the smaller frequency of each shared key and divides
// by the number of distinct keys in the shorter list. For {2:3, 5:1} and {2:2, 7:4} only key 2 is
// shared, giving min(3, 2) / 2 = 1.0. The result can exceed 1, because frequencies are summed but
// keys are counted. Any other type of representation throws std::bad_cast.
double QuadIntRep::dot(const Representation& other) const {
  const auto& rhs = dynamic_cast<const QuadIntRep&>(other);
  const size_t smaller = std::min(m_features.size(), rhs.m_features.size());
  // A document without quad-grams has no similarity: 0, not 0 / 0.
  if (smaller == 0) return 0.0;
  double sum = 0.0;
  size_t i = 0, j = 0;
  while (i < m_features.size() && j < rhs.m_features.size()) {
    const uint32_t ki = m_features[i].GetIndex(), kj = rhs.m_features[j].GetIndex();
    if (ki < kj) {
      ++i;
      continue;
    }
    // On a shared key both sides advance, i here and j below. Otherwise the key on the right is
    // the smaller one and only j moves.
    if (ki == kj) {
      sum += std::min(m_features[i].GetFrequency(), rhs.m_features[j].GetFrequency());
      ++i;
    }
    ++j;
  }
  return sum / static_cast<double>(smaller);
}

bool QuadIntRep::Save(std::ostream* stream) {
  if (stream == nullptr) return false;
  try {
    WriteU32(stream, m_count);
    WriteU32(stream, m_size);
    // An empty document is just two numbers in the stream. Load tests the same count, so both must
    // change together or everything stored after this item is read out of step.
    if (m_count != 0) {
      WriteU32(stream, static_cast<uint32_t>(m_features.size()));
      WritePairs(stream, m_features);
      WriteU32(stream, static_cast<uint32_t>(m_biFeatures.size()));
      WritePairs(stream, m_biFeatures);
    }
  } catch (const BaseException&) {
    return false;
  }
  return stream->good();
}

// Reads into locals and swaps them in at the end, so a failed load leaves this representation as
// it was. The cache path in RepFactory and TextAnalyzer::Load both act on the false result.
bool QuadIntRep::Load(std::istream* stream) {
  if (stream == nullptr) return false;
  try {
    const uint32_t count = ReadU32(stream);
    const uint32_t size = ReadU32(stream);
    // The size read here becomes the key limit for both lists below, so it is bounded before it is
    // used.
    if (size > kMaxSize) return false;
    std::vector<QuadRepVal> features, biFeatures;
    if (count != 0) {
      const uint32_t featureCount = ReadU32(stream);
      if (!ReadPairs(stream, featureCount, size, features)) return false;
      const uint32_t biCount = ReadU32(stream);
      if (!ReadPairs(stream, biCount, size, biFeatures)) return false;
    }
    m_count = count;
    m_size = size;
    m_features.swap(features);
    m_biFeatures.swap(biFeatures);
  } catch (const BaseException&) {
    return false;
  }
  return true;
}

// ---- QuadClassRep ----

QuadClassRep::QuadClassRep(uint32_t alphabetSize, RepTag tag, uint32_t classId, DocumentNode* parent)
    : Representation(tag),
      m_alphabetSize(alphabetSize),
      m_logRepresentation(static_cast<size_t>(alphabetSize) * alphabetSize * alphabetSize, 0.0) {
  SetClassId(classId);
  SetParentDocument(parent);
}

// A null alphabetSize makes a model with alphabet 0 and an empty table. LoadAtDepth creates
// children this way, since their alphabet is known only once their header is read.
QuadClassRep* QuadClassRep::Create(const uint32_t* alphabetSize, uint32_t classId, DocumentNode* parent) {
  return Create(alphabetSize != nullptr ? *alphabetSize : 0, GetDefaultTag(), classId, parent);
}

QuadClassRep* QuadClassRep::Create(uint32_t alphabetSize, RepTag tag, uint32_t classId, DocumentNode* parent) {
  struct Made : QuadClassRep {
    Made(uint32_t a, RepTag t, uint32_t id, DocumentNode* p) : QuadClassRep(a, t, id, p) {}
  };
  // Must come before the construction, because the constructor allocates a table of alphabetSize
  // cubed doubles. An alphabet of 34 already needs 39304 entries.
  if (alphabetSize > kMaxAlphabet) throw BaseException(ErrorId::kOutOfMemory);
  QuadClassRep* model = new (std::nothrow) Made(alphabetSize, tag, classId, parent);
  if (model == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  model->AddRefCount();
  return model;
}

void QuadClassRep::GetQuadGramFreq(std::vector<QuadRepVal>& pairs) const {
  pairs.clear();
  for (const auto& [key, count] : m_quadCounts) pairs.emplace_back(key, count);
}

void QuadClassRep::GetTriGramFreq(std::vector<QuadRepVal>& pairs) const {
  pairs.clear();
  for (const auto& [key, count] : m_triCounts) pairs.emplace_back(key, count);
}

void QuadClassRep::CalculateLogRepresentation() {
  const uint64_t a = m_alphabetSize, a2 = a * a, a3 = a2 * a;
  std::vector<uint32_t> quad(a3, 0), tri(a2, 0);
  double n = 0.0;
  for (const auto& [key, count] : m_quadCounts) {
    // The arrays hold a3 entries, but add takes keys without checking them against the alphabet.
    // Keys past the end are left out of n too, so they do not shift the smoothing.
    if (key >= a3) continue;
    n += count;
    quad[key] = count;
    // A quad key is its tri key plus a2 times the last difference, so the remainder by a2 gives
    // the tri key back. With a = 34 and a2 = 1156, key 3470 is 3 * 1156 + 2, so its tri key is 2.
    const auto found = m_triCounts.find(static_cast<uint32_t>(key % a2));
    tri[key % a2] = found != m_triCounts.end() ? found->second : 0;
  }
  // A model without quad-grams has no probabilities; it stays invalid and
  // its table is left as it was rather than filled with inf and NaN.
  if (n <= 0.0) return;
  const double s = 1.0 / n, l = std::log(n);
  m_logRepresentation.assign(a3, 0.0);
  for (uint64_t k = 0; k < a3; ++k) {
    const uint32_t q = quad[k], t = tri[k % a2];
    double value;
    if (q > 0) {
      value = std::log(t + s) - std::log(q + s);
    } else if (t > 0) {
      // The same formula with q = 0, since -log(s) equals log(n). For n = 4 and t = 3 it gives
      // log(3.25) + log(4), about 2.56, so an unseen ending of a known tri-gram costs more than a
      // seen one.
      value = std::log(t + s) + l;
    } else {
      // With both counts zero the formula would give 0, which means no penalty at all. A wholly
      // unknown key costs log(n) instead.
      value = l;
    }
    m_logRepresentation[k] = value;
  }
}

// The negated mean penalty over all quad-gram positions of the document, so a poorer fit gives a
// lower value. Frequencies 3 and 1 with table values 0.5 and 2.5 sum to 4.0, and a count of 4
// makes the energy -1.0. An empty document gives 0 and avoids the division by zero.
double QuadClassRep::calculateEnergy(const QuadIntRep& document) const {
  if (document.GetCount() == 0) return 0.0;
  double sum = 0.0;
  for (const QuadRepVal& pair : document.GetFeatureVec()) {
    // Keys beyond the table (a document of another alphabet) carry nothing.
    if (pair.GetIndex() < m_logRepresentation.size()) sum += pair.GetFrequency() * m_logRepresentation[pair.GetIndex()];
  }
  return -sum / static_cast<double>(document.GetCount());
}

// Stores the range of energies over the documents of the tree that carry a representation under
// tag. For energies -1, -3 and -2 the minimum is -3 and the maximum -1. Both are 0 when no
// document qualifies. The penalty table has to be calculated first.
double QuadClassRep::CalculateMinimumEnergy(DocumentNode* root, RepTag tag) {
  double minimum = 0.0, maximum = 0.0;
  PreOrderTraverser<DocumentNode>* walk = PreOrderTraverser<DocumentNode>::Create(root);
  while (DocumentNode* node = walk->Next()) {
    const auto* document = node->GetRepresentationAs<QuadIntRep>(tag);
    if (document == nullptr) continue;
    const double e = calculateEnergy(*document);
    // 0.0 doubles as the mark for a bound that is not set yet, so the next energy replaces it
    // whatever its value. Without this, negative energies would never displace the starting
    // maximum of 0.
    if (minimum == 0.0 || !(minimum < e)) minimum = e;
    if (maximum == 0.0 || !(maximum > e)) maximum = e;
  }
  walk->Release();
  m_minimumEnergy = minimum;
  m_maximumEnergy = maximum;
  return minimum;
}

// Takes either a document, whose counts are tallied as one more document, or another model, whose
// totals are merged. Children of a merged model are not visited, and other types are ignored. The
// penalty table and the energy range stay as they were until they are calculated again.
void QuadClassRep::add(const Representation& other) {
  if (const auto* document = dynamic_cast<const QuadIntRep*>(&other); document != nullptr) {
    for (const QuadRepVal& pair : document->GetFeatureVec()) m_quadCounts[pair.GetIndex()] += pair.GetFrequency();
    for (const QuadRepVal& pair : document->GetBiFeatureVec()) m_triCounts[pair.GetIndex()] += pair.GetFrequency();
    ++m_documents;
  } else if (const auto* model = dynamic_cast<const QuadClassRep*>(&other); model != nullptr) {
    for (const auto& [key, count] : model->m_quadCounts) m_quadCounts[key] += count;
    for (const auto& [key, count] : model->m_triCounts) m_triCounts[key] += count;
    m_documents += model->m_documents;
  }
}

// Against a document this is its energy under the model. For anything else it is the stored
// minimum, as left by the last CalculateMinimumEnergy or Load.
double QuadClassRep::dot(const Representation& other) const {
  if (const auto* document = dynamic_cast<const QuadIntRep*>(&other); document != nullptr) {
    return calculateEnergy(*document);
  }
  return m_minimumEnergy;
}

bool QuadClassRep::Save(std::ostream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  try {
    StreamHelper::WriteLong(stream, kStreamVersion);
    StreamHelper::WriteDouble(stream, m_minimumEnergy);
    StreamHelper::WriteDouble(stream, m_maximumEnergy);
    // The three sizes go out ahead of the data, so LoadAtDepth can check the table size against
    // the alphabet before it reads a single entry. The order of the header fields must match the
    // order of the reads there.
    WriteU32(stream, static_cast<uint32_t>(m_logRepresentation.size()));
    WriteU32(stream, static_cast<uint32_t>(m_quadCounts.size()));
    WriteU32(stream, static_cast<uint32_t>(m_triCounts.size()));
    WriteU32(stream, GetClassId());
    WriteU32(stream, m_alphabetSize);
    WriteU32(stream, ChildCount());
    for (double value : m_logRepresentation) StreamHelper::WriteDouble(stream, value);
    for (const auto& [key, count] : m_quadCounts) {
      WriteU32(stream, key);
      WriteU32(stream, count);
    }
    for (const auto& [key, count] : m_triCounts) {
      WriteU32(stream, key);
      WriteU32(stream, count);
    }
  } catch (const FileIOException&) {
    throw BaseException(ErrorId::kStreamWrite, TextString(kTextSaveError));
  }
  if (!stream->good()) throw BaseException(ErrorId::kStreamWrite, TextString(kTextSaveError));
  // Has to stay last, since LoadAtDepth expects the child models directly after this model's
  // pairs, as many as the ChildCount written above.
  return Composite::Save(stream);
}

bool QuadClassRep::Load(std::istream* stream) {
  if (stream == nullptr) throw BaseException(ErrorId::kMissingObject);
  return LoadAtDepth(stream, 0);
}

// Reads one model and then its children by recursion, with depth limiting how far a stream can
// nest. The header is checked before any member changes, but a failure after that leaves the model
// partly filled, so a caller should discard it.
bool QuadClassRep::LoadAtDepth(std::istream* stream, uint32_t depth) {
  const auto refuse = [] { return FileIOException(ErrorId::kStreamRead, TextString(kTextLoadError)); };
  int32_t version = 0;
  double minimum = 0.0, maximum = 0.0;
  uint32_t logCount = 0, quadCount = 0, triCount = 0, classId = 0, alphabet = 0, children = 0;
  try {
    version = StreamHelper::ReadLong(stream);
    // Leaves as a BaseException with its own error id. The handler below catches only
    // FileIOException, so a wrong version stays distinct from an unreadable stream.
    if (version != kStreamVersion) throw BaseException(kErrorVersion, L"TextClassifier");
    minimum = StreamHelper::ReadDouble(stream);
    maximum = StreamHelper::ReadDouble(stream);
    logCount = ReadU32(stream);
    quadCount = ReadU32(stream);
    triCount = ReadU32(stream);
    classId = ReadU32(stream);
    alphabet = ReadU32(stream);
    children = ReadU32(stream);
  } catch (const FileIOException&) {
    throw refuse();
  }
  // Cubed in 64 bits, because in 32 bits an alphabet of 2000 would wrap around and could match a
  // small logCount. Larger values that wrap even here are refused by the alphabet test on the next
  // line.
  const uint64_t a3 = static_cast<uint64_t>(alphabet) * alphabet * alphabet;
  if (alphabet > kMaxAlphabet || logCount != a3 || depth >= kMaxDepth) throw refuse();
  m_minimumEnergy = minimum;
  m_maximumEnergy = maximum;
  SetClassId(classId);
  m_alphabetSize = alphabet;
  m_logRepresentation.clear();
  m_quadCounts.clear();
  m_triCounts.clear();
  std::vector<QuadRepVal> pairs;
  try {
    for (uint32_t i = 0; i < logCount; ++i) m_logRepresentation.push_back(StreamHelper::ReadDouble(stream));
    if (!ReadPairs(stream, quadCount, static_cast<uint32_t>(a3), pairs)) throw refuse();
    // ReadPairs has proved that the keys rise, so each one belongs at the end and the hint is
    // right every time.
    for (const QuadRepVal& pair : pairs) m_quadCounts.emplace_hint(m_quadCounts.end(), pair.GetIndex(), pair.GetFrequency());
    if (!ReadPairs(stream, triCount, static_cast<uint32_t>(a3), pairs)) throw refuse();
    for (const QuadRepVal& pair : pairs) m_triCounts.emplace_hint(m_triCounts.end(), pair.GetIndex(), pair.GetFrequency());
  } catch (const FileIOException&) {
    throw refuse();
  }
  // Each child is made and read in turn, so a forged count makes no more
  // models than the stream holds.
  for (uint32_t i = 0; i < children; ++i) {
    // The child joins the tree before it is read, so when its own load fails it is already
    // attached to this model and is not left without an owner. The reference from Create is not
    // released here.
    QuadClassRep* child = Create(static_cast<const uint32_t*>(nullptr), 0, this);
    AddChild(child);
    if (!child->LoadAtDepth(stream, depth + 1)) return false;
  }
  return true;
}

}  // namespace Tarn
