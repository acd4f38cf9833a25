// PcaAnalyzer and PcaControl: principal components of a set of example
// representations, driven through Algorithm::DoAlgorithm with a PcaControl.
//
// Model followed here: the analysis works on the examples' own similarity,
// Representation::dot, as the inner product (kernel principal components),
// so it serves any representation kind. With m active examples it builds
// the m x m matrix K of their dots, centres it, and finds the Dimension
// leading eigenvectors by power iteration with deflation (each at most
// MaxIterations steps, stopping when the vector moves less than Epsilon;
// a component whose eigenvalue is not above 1e-12 ends the list). Each
// eigenvector is turned so that its largest entry is positive, so the
// components do not depend on the order of the examples. Cost: m^2 dots
// plus m^2 x iterations per component.
//
// Controls:
// - DoExamples: the examples (not owned, they must outlive the analysis)
//   and their activity values, by position; an example takes part when its
//   activity value is not negative (a missing value counts as 0).
// - DoLearn, or EnableRelearn with DoInsert or DoRemove: learn from the
//   active examples (after DoExamples in the same call). Examples set
//   without learning make the next projection learn first.
// - DoProject: every document under SourceNode (the whole tree with
//   DoBatch, else the node only) that has a representation under
//   RepresentationTag gets a FullResult under ResultTag whose item k is its
//   coordinate on component k.
// Stream (little-endian): version 1, Dimension, MaxIterations, MaxExamples
// (32-bit each), Epsilon (double), the number of learned components and
// their eigenvalues (doubles). The components themselves are learned again
// from the examples when the analysis is next used.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/Algorithm.h"
#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class DocumentNode;

class TARN_EXPORT PcaControl : public Control {
 public:
  PcaControl();
  PcaControl(const PcaControl&) = default;
  PcaControl& operator=(const PcaControl&) = default;
  ~PcaControl() override = default;

  void SetDoExamples(bool v) { m_doExamples = v; }
  bool GetDoExamples() const { return m_doExamples; }
  void SetDoLearn(bool v) { m_doLearn = v; }
  bool GetDoLearn() const { return m_doLearn; }
  void SetEnableRelearn(bool v) { m_enableRelearn = v; }
  bool GetEnableRelearn() const { return m_enableRelearn; }
  void SetDoProject(bool v) { m_doProject = v; }
  bool GetDoProject() const { return m_doProject; }
  void SetDoInsert(bool v) { m_doInsert = v; }
  bool GetDoInsert() const { return m_doInsert; }
  void SetDoRemove(bool v) { m_doRemove = v; }
  bool GetDoRemove() const { return m_doRemove; }
  void SetDoBatch(bool v) { m_doBatch = v; }
  bool GetDoBatch() const { return m_doBatch; }
  void SetTargetActivity(int32_t v) { m_targetActivity = v; }
  int32_t GetTargetActivity() const { return m_targetActivity; }
  void SetDimension(uint32_t v) { m_dimension = v; }
  uint32_t GetDimension() const { return m_dimension; }
  void SetMaxIterations(uint32_t v) { m_maxIterations = v; }
  uint32_t GetMaxIterations() const { return m_maxIterations; }
  void SetMaxExamples(uint32_t v) { m_maxExamples = v; }
  uint32_t GetMaxExamples() const { return m_maxExamples; }
  void SetEpsilon(double v) { m_epsilon = v; }
  double GetEpsilon() const { return m_epsilon; }
  void SetRepresentationTag(RepTag tag) { m_representationTag = tag; }
  RepTag GetRepresentationTag() const { return m_representationTag; }
  void SetResultTag(RepTag tag) { m_resultTag = tag; }
  RepTag GetResultTag() const { return m_resultTag; }
  void SetExampleVector(const std::vector<Representation*>& v) { m_examples = v; }
  const std::vector<Representation*>& GetExampleVector() const { return m_examples; }
  void SetActivityVector(const std::vector<int8_t>& v) { m_activity = v; }
  const std::vector<int8_t>& GetActivityVector() const { return m_activity; }
  void SetSourceNode(DocumentNode* node) { m_sourceNode = node; }
  DocumentNode* GetSourceNode() const { return m_sourceNode; }

 private:
  bool m_doExamples = false;
  bool m_doLearn = false;
  bool m_enableRelearn = false;
  bool m_doProject = false;
  bool m_doInsert = false;
  bool m_doRemove = false;
  bool m_doBatch = true;
  int32_t m_targetActivity = 1;
  uint32_t m_dimension = 3;
  uint32_t m_maxIterations = 1000;
  uint32_t m_maxExamples = 1000;
  double m_epsilon = 1e-6;
  RepTag m_representationTag;
  RepTag m_resultTag;
  std::vector<Representation*> m_examples;
  std::vector<int8_t> m_activity;
  DocumentNode* m_sourceNode = nullptr;
};

class TARN_EXPORT PcaAnalyzer : public Algorithm {
 public:
  PcaAnalyzer();
  PcaAnalyzer(const PcaAnalyzer&) = default;
  PcaAnalyzer& operator=(const PcaAnalyzer&) = default;
  ~PcaAnalyzer() override = default;

  Control* CreateController() override { return new PcaControl(); }
  void DoAlgorithm(Control* control) override;
  bool Save(std::ostream* stream) override;
  // False for a stream that is cut short or of another version.
  bool Load(std::istream* stream) override;

  uint32_t GetDimension() const { return m_dimension; }
  const std::vector<double>& GetEigenvalues() const { return m_eigenvalues; }
  // The active examples in use, in order.
  const std::vector<const Representation*>& GetActiveExamples() const { return m_active; }
  // Coordinates of a representation on the learned components.
  std::vector<double> Project(const Representation& representation);

 private:
  void SetExamples(const PcaControl& control);
  void Learn();
  void ProjectTree(const PcaControl& control);

  uint32_t m_dimension = 3;
  uint32_t m_maxIterations = 1000;
  uint32_t m_maxExamples = 1000;
  double m_epsilon = 1e-6;
  std::vector<const Representation*> m_active;
  std::vector<double> m_columnMeans;  // of K, one per active example
  double m_totalMean = 0.0;
  std::vector<double> m_eigenvalues;
  std::vector<std::vector<double>> m_alphas;  // per component, one per example
  bool m_stale = false;
  RepTag m_representationTag;
  RepTag m_resultTag;
};

}  // namespace Tarn
