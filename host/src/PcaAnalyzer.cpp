// The host's principal component analysis over representation dots (see
// PcaAnalyzer.h).
#include "tarn/PcaAnalyzer.h"

#include <cmath>
#include <istream>
#include <ostream>

#include "internal/PreOrder.h"
#include "tarn/DocumentNode.h"
#include "tarn/Exceptions.h"
#include "tarn/Result.h"
#include "tarn/StreamHelper.h"

namespace Tarn {

PcaControl::PcaControl() : m_representationTag(MakeRepTag("Dflt")), m_resultTag(MakeRepTag("Dflt")) {}

PcaAnalyzer::PcaAnalyzer() : m_representationTag(MakeRepTag("Dflt")), m_resultTag(MakeRepTag("Dflt")) {}

// Runs the steps the control asks for in a fixed order: settings, examples, learning, projection.
// The settings are copied first because Learn reads them from the members, and learning comes
// before projection so that one call can do both. A control of another type is ignored without an
// error.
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

// Rebuilds the active set from nothing. An example without an activity entry counts as 0 and stays
// in; null examples and negative activities are dropped. With four examples and the activities {1,
// -1}, examples 0, 2 and 3 remain.
void PcaAnalyzer::SetExamples(const PcaControl& control) {
  m_active.clear();
  const auto& examples = control.GetExampleVector();
  const auto& activity = control.GetActivityVector();
  for (size_t i = 0; i < examples.size(); ++i) {
    const int8_t value = i < activity.size() ? activity[i] : 0;
    if (examples[i] != nullptr && value >= 0) m_active.push_back(examples[i]);
  }
  // The old components belong to the old examples, so the next Project has to learn first.
  m_stale = true;
}

// Kernel PCA: builds the matrix of dots between the active examples, centres it, then finds its
// leading eigenvectors one by one by power iteration. With no active examples the component lists
// stay empty and Project returns no coordinates.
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
    // Each pair is computed once and mirrored. The centring below relies on this symmetry, as it
    // uses the column means as row means too.
    for (size_t j = i; j < m; ++j) {
      double value = m_active[i]->dot(*m_active[j]);
      // A single NaN or infinity would spread through the means into the whole matrix.
      if (!std::isfinite(value)) value = 0.0;
      k[i * m + j] = value;
      k[j * m + i] = value;
    }
  }
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) m_columnMeans[j] += k[i * m + j] / static_cast<double>(m);
  }
  for (double mean : m_columnMeans) m_totalMean += mean / static_cast<double>(m);
  // Centres the examples in feature space without needing their coordinates. For the matrix {1, 0;
  // 0, 1} all means are 0.5, so the diagonal becomes 1 + 0.5 - 0.5 - 0.5 = 0.5 and the other
  // entries become -0.5.
  for (size_t i = 0; i < m; ++i) {
    for (size_t j = 0; j < m; ++j) k[i * m + j] += m_totalMean - m_columnMeans[i] - m_columnMeans[j];
  }
  std::vector<std::vector<double>> vectors;
  std::vector<double> v(m), w(m);
  for (uint32_t component = 0; component < m_dimension && component < m; ++component) {
    // The start is fixed, so results repeat from run to run. It is uneven because the centred
    // matrix turns a constant vector into zero.
    for (size_t i = 0; i < m; ++i) v[i] = 1.0 + static_cast<double>(i % 7) / 7.0 + static_cast<double>(component);
    double lambda = 0.0;
    for (uint32_t iteration = 0; iteration < std::max<uint32_t>(m_maxIterations, 1); ++iteration) {
      // Keep the vector apart from the components found so far (deflation).
      for (const auto& previous : vectors) {
        // The earlier vectors have unit length, so the projection needs no division.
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
      // As v has unit length here, v·Kv is the current estimate of the eigenvalue.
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
    // Written as a negation so that NaN ends the search too. No further components are sought
    // after this one.
    if (!(lambda > 1e-12)) break;
    size_t largest = 0;
    for (size_t i = 1; i < m; ++i) {
      if (std::fabs(v[i]) > std::fabs(v[largest])) largest = i;
    }
    // An eigenvector's sign is arbitrary; making its largest entry positive keeps the signs of
    // coordinates stable.
    if (v[largest] < 0.0) {
      for (double& x : v) x = -x;
    }
    vectors.push_back(v);
    std::vector<double> alpha(m);
    // Gives the component's axis unit length in feature space: for an eigenvalue of 4 the entries
    // are halved.
    for (size_t i = 0; i < m; ++i) alpha[i] = v[i] / std::sqrt(lambda);
    m_alphas.push_back(std::move(alpha));
    m_eigenvalues.push_back(lambda);
  }
}

// Returns one coordinate per learned component. The new dots are centred with the means kept from
// learning, so they fit the matrix the components came from.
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
// Bounds the read loop when a damaged stream gives a huge count.
constexpr uint32_t kMaxStoredComponents = 1u << 16;

// Unsigned values travel as signed 32-bit ones and are cast back: 4294967295 is written as -1.
uint32_t ReadU32(std::istream* stream) { return static_cast<uint32_t>(StreamHelper::ReadLong(stream)); }
void WriteU32(std::ostream* stream, uint32_t value) { StreamHelper::WriteLong(stream, static_cast<int32_t>(value)); }

}  // namespace

// The order of the fields is the format: Load reads them in the same order.
bool PcaAnalyzer::Save(std::ostream* stream) {
  if (stream == nullptr) return false;
  try {
    StreamHelper::WriteLong(stream, kStreamVersion);
    WriteU32(stream, m_dimension);
    WriteU32(stream, m_maxIterations);
    WriteU32(stream, m_maxExamples);
    StreamHelper::WriteDouble(stream, m_epsilon);
    WriteU32(stream, static_cast<uint32_t>(m_eigenvalues.size()));
    for (double value : m_eigenvalues) StreamHelper::WriteDouble(stream, value);
  } catch (const BaseException&) {
    return false;
  }
  return true;
}

bool PcaAnalyzer::Load(std::istream* stream) {
  if (stream == nullptr) return false;
  try {
    if (StreamHelper::ReadLong(stream) != kStreamVersion) return false;
    const uint32_t dimension = ReadU32(stream);
    const uint32_t iterations = ReadU32(stream);
    const uint32_t examples = ReadU32(stream);
    const double epsilon = StreamHelper::ReadDouble(stream);
    const uint32_t count = ReadU32(stream);
    if (count > kMaxStoredComponents) return false;
    // Everything is read into locals first, so a stream that breaks off leaves the members as they
    // were.
    std::vector<double> eigenvalues;
    for (uint32_t i = 0; i < count; ++i) eigenvalues.push_back(StreamHelper::ReadDouble(stream));
    m_dimension = dimension;
    m_maxIterations = iterations;
    m_maxExamples = examples;
    m_epsilon = epsilon;
    m_eigenvalues = std::move(eigenvalues);
  } catch (const BaseException&) {
    return false;
  }
  // The stream holds no alphas, so the next Project learns again from the active examples.
  m_alphas.clear();
  m_stale = true;
  return true;
}

}  // namespace Tarn
