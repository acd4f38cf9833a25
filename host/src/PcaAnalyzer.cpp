// The host's principal component analysis over representation dots (see
// PcaAnalyzer.h).
#include "tarn/PcaAnalyzer.h"

#include <cmath>
#include <cstring>
#include <istream>
#include <ostream>

#include "internal/PreOrder.h"
#include "tarn/DocumentNode.h"
#include "tarn/Result.h"

namespace Tarn {

PcaControl::PcaControl() : m_representationTag(MakeRepTag("Dflt")), m_resultTag(MakeRepTag("Dflt")) {}

PcaAnalyzer::PcaAnalyzer() : m_representationTag(MakeRepTag("Dflt")), m_resultTag(MakeRepTag("Dflt")) {}

void PcaAnalyzer::DoAlgorithm(Control* control) {
  auto* pca = dynamic_cast<PcaControl*>(control);
  if (pca == nullptr) return;
  m_dimension = pca->GetDimension();
  m_maxIterations = pca->GetMaxIterations();
  m_maxExamples = pca->GetMaxExamples();
  m_epsilon = pca->GetEpsilon();
  if (pca->GetDoExamples()) SetExamples(*pca);
  if (pca->GetDoLearn() || (pca->GetEnableRelearn() && (pca->GetDoInsert() || pca->GetDoRemove()))) Learn();
  if (pca->GetDoProject()) ProjectTree(*pca);
}

void PcaAnalyzer::SetExamples(const PcaControl& control) {
  m_active.clear();
  const auto& examples = control.GetExampleVector();
  const auto& activity = control.GetActivityVector();
  for (size_t i = 0; i < examples.size(); ++i) {
    const int8_t value = i < activity.size() ? activity[i] : 0;
    if (examples[i] != nullptr && value >= 0) m_active.push_back(examples[i]);
  }
  m_stale = true;
}

void PcaAnalyzer::Learn() {
  m_stale = false;
  m_eigenvalues.clear();
  m_alphas.clear();
  const size_t m = m_active.size();
  m_columnMeans.assign(m, 0.0);
  m_totalMean = 0.0;
  if (m == 0) return;
  std::vector<double> k(m * m);
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = i; j < m; ++j) {
      double value = m_active[i]->dot(*m_active[j]);
      if (!std::isfinite(value)) value = 0.0;
      k[i * m + j] = value;
      k[j * m + i] = value;
    }
  }
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) m_columnMeans[j] += k[i * m + j] / static_cast<double>(m);
  }
  for (double mean : m_columnMeans) m_totalMean += mean / static_cast<double>(m);
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) k[i * m + j] += m_totalMean - m_columnMeans[i] - m_columnMeans[j];
  }
  std::vector<std::vector<double>> vectors;
  std::vector<double> v(m), w(m);
  for (uint32_t component = 0; component < m_dimension && component < m; ++component) {
    for (size_t i = 0; i < m; ++i) v[i] = 1.0 + static_cast<double>(i % 7) / 7.0 + static_cast<double>(component);
    double lambda = 0.0;
    for (uint32_t iteration = 0; iteration < std::max<uint32_t>(m_maxIterations, 1); ++iteration) {
      // Keep the vector apart from the components found so far (deflation).
      for (const auto& previous : vectors) {
        double projection = 0.0;
        for (size_t i = 0; i < m; ++i) projection += previous[i] * v[i];
        for (size_t i = 0; i < m; ++i) v[i] -= projection * previous[i];
      }
      double norm = 0.0;
      for (double x : v) norm += x * x;
      norm = std::sqrt(norm);
      if (norm <= 1e-300) break;
      for (double& x : v) x /= norm;
      for (size_t i = 0; i < m; ++i) {
        double sum = 0.0;
        for (size_t j = 0; j < m; ++j) sum += k[i * m + j] * v[j];
        w[i] = sum;
      }
      lambda = 0.0;
      for (size_t i = 0; i < m; ++i) lambda += v[i] * w[i];
      double wnorm = 0.0;
      for (double x : w) wnorm += x * x;
      wnorm = std::sqrt(wnorm);
      if (wnorm <= 1e-300) {
        lambda = 0.0;
        break;
      }
      double moved = 0.0;
      for (size_t i = 0; i < m; ++i) {
        const double next = w[i] / wnorm;
        moved += (next - v[i]) * (next - v[i]);
        v[i] = next;
      }
      if (std::sqrt(moved) < m_epsilon) break;
    }
    if (!(lambda > 1e-12)) break;
    size_t largest = 0;
    for (size_t i = 1; i < m; ++i) {
      if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
    }
    if (v[largest] < 0.0) {
      for (double& x : v) x = -x;
    }
    vectors.push_back(v);
    std::vector<double> alpha(m);
    for (size_t i = 0; i < m; ++i) alpha[i] = v[i] / std::sqrt(lambda);
    m_alphas.push_back(std::move(alpha));
    m_eigenvalues.push_back(lambda);
  }
}

std::vector<double> PcaAnalyzer::Project(const Representation& representation) {
  if (m_stale) Learn();
  const size_t m = m_active.size();
  std::vector<double> dots(m);
  double rowMean = 0.0;
  for (size_t i = 0; i < m; ++i) {
    double value = representation.dot(*m_active[i]);
    if (!std::isfinite(value)) value = 0.0;
    dots[i] = value;
    rowMean += value / static_cast<double>(m);
  }
  std::vector<double> coordinates;
  for (const auto& alpha : m_alphas) {
    double sum = 0.0;
    for (size_t i = 0; i < m; ++i) sum += alpha[i] * (dots[i] - rowMean - m_columnMeans[i] + m_totalMean);
    coordinates.push_back(sum);
  }
  return coordinates;
}

void PcaAnalyzer::ProjectTree(const PcaControl& control) {
  detail::WalkPreOrder(control.GetSourceNode(), control.GetDoBatch(), [&](Node* node) {
    auto* document = dynamic_cast<DocumentNode*>(node);
    if (document == nullptr) return;
    const auto* representation =
        dynamic_cast<const Representation*>(document->GetRepresentationNode(control.GetRepresentationTag()));
    if (representation == nullptr || !representation->IsValid()) return;
    const std::vector<double> coordinates = Project(*representation);
    FullResult* result = FullResult::Create(control.GetResultTag());
    for (size_t i = 0; i < coordinates.size(); ++i) {
      result->SetResultItem(static_cast<uint32_t>(i), static_cast<float>(coordinates[i]), kResultCandidate);
    }
    document->AddRepresentation(result);
  });
}

namespace {

constexpr int32_t kStreamVersion = 1;
constexpr uint32_t kMaxStoredComponents = 1u << 16;

template <class T>
void Put(std::ostream& out, T value) {
  unsigned char bytes[sizeof(T)];
  uint64_t bits = 0;
  static_assert(sizeof(T) <= sizeof(bits));
  std::memcpy(&bits, &value, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  out.write(reinterpret_cast<const char*>(bytes), sizeof(T));
}

template <class T>
bool Get(std::istream& in, T& value) {
  unsigned char bytes[sizeof(T)];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T))) return false;
  uint64_t bits = 0;
  for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof(T));
  return true;
}

}  // namespace

bool PcaAnalyzer::Save(std::ostream* stream) {
  if (stream == nullptr) return false;
  Put<int32_t>(*stream, kStreamVersion);
  Put<uint32_t>(*stream, m_dimension);
  Put<uint32_t>(*stream, m_maxIterations);
  Put<uint32_t>(*stream, m_maxExamples);
  Put<double>(*stream, m_epsilon);
  Put<uint32_t>(*stream, static_cast<uint32_t>(m_eigenvalues.size()));
  for (double value : m_eigenvalues) Put<double>(*stream, value);
  return stream->good();
}

bool PcaAnalyzer::Load(std::istream* stream) {
  if (stream == nullptr) return false;
  int32_t version = 0;
  uint32_t dimension = 0, iterations = 0, examples = 0, count = 0;
  double epsilon = 0.0;
  if (!Get(*stream, version) || version != kStreamVersion || !Get(*stream, dimension) ||
      !Get(*stream, iterations) || !Get(*stream, examples) || !Get(*stream, epsilon) || !Get(*stream, count) ||
      count > kMaxStoredComponents) {
    return false;
  }
  std::vector<double> eigenvalues;
  for (uint32_t i = 0; i < count; ++i) {
    double value = 0.0;
    if (!Get(*stream, value)) return false;
    eigenvalues.push_back(value);
  }
  m_dimension = dimension;
  m_maxIterations = iterations;
  m_maxExamples = examples;
  m_epsilon = epsilon;
  m_eigenvalues = std::move(eigenvalues);
  m_alphas.clear();
  m_stale = true;
  return true;
}

}  // namespace Tarn
