// BayesClassifier and BayesControl: the naive Bayes decision over class
// models, driven through Algorithm::DoAlgorithm with a BayesControl.
//
// Learning (DoLearn): walks the class tree under RootClass in pre-order and
// keeps every node that is, or carries, a valid representation under
// ClassTag as one class: its class id, its model and its prior. The prior
// is (documents of the class + 1) / (documents of all classes + classes),
// the document counts as the models report them (BayesCounts, 0 when a
// model does not), so a model read from a stream, which knows no count,
// still takes part, and classes without counts are equally likely. The
// models stay owned by the tree, which must outlive the learned state.
//
// Classifying (DoClassify): for the documents under RootDocument (the whole
// tree in pre-order with DoBatch, else the root only), each valid
// representation d under DocumentTag is scored against every class c:
//   score(c) = count(d) x c.dot(d) + ln prior(c),
// where c.dot(d) is the mean log-probability of d's features under the class
// model and count(d) the number of features (BayesCounts, 1 when d does not
// report one), i.e. the class log-likelihood plus the log prior. Classes
// whose score is not finite are skipped, and so are invalid documents. With
// DoNormalize the scores become posteriors exp(score - max) / sum;
// otherwise the raw scores are written. The best MaxResults (all for 0),
// sorted by falling value (ties by rising class id), are written to the
// document as a SparseResult under ResultTag. Cost: classes x documents
// dots.
#pragma once

#include <cstdint>
#include <vector>

#include "tarn/Algorithm.h"
#include "tarn/Representation.h"
#include "tarn/platform/Export.h"

namespace Tarn {

class DocumentNode;
class CallBack;

// Counts that a representation may report to the Bayes algorithm: the
// documents a class model was learned from, the features of a document.
class TARN_EXPORT BayesCounts {
 public:
  virtual ~BayesCounts() = default;
  virtual uint32_t GetBayesCount() const = 0;
};

class TARN_EXPORT BayesControl : public Control {
 public:
  BayesControl();
  BayesControl(const BayesControl&) = default;
  BayesControl& operator=(const BayesControl&) = default;

  void SetDoLearn(bool v) { m_doLearn = v; }
  bool GetDoLearn() const { return m_doLearn; }
  void SetDoClassify(bool v) { m_doClassify = v; }
  bool GetDoClassify() const { return m_doClassify; }
  void SetDoBatch(bool v) { m_doBatch = v; }
  bool GetDoBatch() const { return m_doBatch; }
  void SetDoNormalize(bool v) { m_doNormalize = v; }
  bool GetDoNormalize() const { return m_doNormalize; }
  void SetClassTag(RepTag tag) { m_classTag = tag; }
  void SetClassTag(const char (&text)[5]) { m_classTag = MakeRepTag(text); }
  RepTag GetClassTag() const { return m_classTag; }
  void SetDocumentTag(RepTag tag) { m_documentTag = tag; }
  void SetDocumentTag(const char (&text)[5]) { m_documentTag = MakeRepTag(text); }
  RepTag GetDocumentTag() const { return m_documentTag; }
  void SetResultTag(RepTag tag) { m_resultTag = tag; }
  RepTag GetResultTag() const { return m_resultTag; }
  void SetRootClass(DocumentNode* node) { m_rootClass = node; }
  DocumentNode* GetRootClass() const { return m_rootClass; }
  void SetRootDocument(DocumentNode* node) { m_rootDocument = node; }
  DocumentNode* GetRootDocument() const { return m_rootDocument; }
  void SetMaxResults(uint32_t count) { m_maxResults = count; }
  uint32_t GetMaxResults() const { return m_maxResults; }

 private:
  bool m_doLearn = false;
  bool m_doClassify = false;
  bool m_doBatch = true;
  bool m_doNormalize = false;
  RepTag m_classTag;
  RepTag m_documentTag;
  RepTag m_resultTag;
  DocumentNode* m_rootClass = nullptr;
  DocumentNode* m_rootDocument = nullptr;
  uint32_t m_maxResults = 3;
};

class TARN_EXPORT BayesClassifier : public Algorithm {
 public:
  struct LearnedClass {
    uint32_t classId;
    const Representation* model;
    double logPrior;
  };

  BayesClassifier() = default;
  BayesClassifier(const BayesClassifier&) = default;
  BayesClassifier& operator=(const BayesClassifier&) = default;
  ~BayesClassifier() override = default;

  // A control with the defaults; the caller deletes it.
  Control* CreateController() override { return new BayesControl(); }
  void DoAlgorithm(Control* control) override;
  void SetCallBack(CallBack* callback) { m_callback = callback; }
  CallBack* GetCallBack() const { return m_callback; }
  const std::vector<LearnedClass>& GetLearnedClasses() const { return m_classes; }

 private:
  void Learn(const BayesControl& control);
  void Classify(const BayesControl& control);
  void ClassifyDocument(const BayesControl& control, DocumentNode* document);

  std::vector<LearnedClass> m_classes;
  std::vector<double> m_scores;  // working storage, one per class
  CallBack* m_callback = nullptr;
};

}  // namespace Tarn
