// The host's naive Bayes decision over class models (see BayesClassifier.h).
#include "tarn/BayesClassifier.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "internal/PreOrder.h"
#include "tarn/DocumentNode.h"
#include "tarn/Result.h"

namespace Tarn {

// Ranks class models for each document by a dot product scaled by the document's count, plus the
// log prior of the class. The control asks for learning, classifying or both; learning goes first
// because classification reads the class list it leaves in m_classes. That list holds plain
// pointers to models found in the class tree, so the models must stay alive for as long as
// documents are classified with them. m_scores is working space refilled for each document, so two
// threads must not classify through one object at the same time.
BayesControl::BayesControl()
    : m_classTag(MakeRepTag("Dflt")), m_documentTag(MakeRepTag("Dflt")), m_resultTag(MakeRepTag("Dflt")) {}

namespace {

// The node itself when it is a representation of that tag, else its
// representation under the tag.
const Representation* RepresentationOf(Node* node, RepTag tag) {
  if (const auto* own = dynamic_cast<const Representation*>(node); own != nullptr && own->GetTagId() == tag.id) {
    return own;
  }
  auto* document = dynamic_cast<DocumentNode*>(node);
  if (document == nullptr) return nullptr;
  return dynamic_cast<const Representation*>(document->GetRepresentationNode(tag));
}

uint32_t ClassIdOf(Node* node) {
  auto* document = dynamic_cast<DocumentNode*>(node);
  return document != nullptr ? document->GetClassId() : 0;
}

// The caller picks the fallback: 0 while learning, so an uncounted model gets only the added one
// in its prior, and 1 while classifying, so the dot product stays unscaled.
uint32_t CountOf(const Representation* representation, uint32_t absent) {
  const auto* counts = dynamic_cast<const BayesCounts*>(representation);
  return counts != nullptr ? counts->GetBayesCount() : absent;
}

}  // namespace

void BayesClassifier::DoAlgorithm(Control* control) {
  auto* bayes = dynamic_cast<BayesControl*>(control);
  if (bayes == nullptr) return;
  if (bayes->GetDoLearn()) Learn(*bayes);
  if (bayes->GetDoClassify()) Classify(*bayes);
}

void BayesClassifier::Learn(const BayesControl& control) {
  // Learning replaces the earlier classes. Every accepted node then appends to m_classes and
  // counts together, so one index serves both in the prior loop.
  m_classes.clear();
  std::vector<uint32_t> counts;
  detail::WalkPreOrder(control.GetRootClass(), true, [&](Node* node) {
    const Representation* model = RepresentationOf(node, control.GetClassTag());
    if (model == nullptr || !model->IsValid()) return;
    m_classes.push_back(LearnedClass{ClassIdOf(node), model, 0.0});
    counts.push_back(CountOf(model, 0));
  });
  // Priors from the document counts, each counted once more, so that a
  // class without counted documents (a model read from a stream) keeps a
  // share; without any counts the classes are equally likely.
  double total = 0.0;
  // Counts of 3 and 0 give a total of 4 + 1 = 5 and priors of log(0.8) and log(0.2). The added one
  // also keeps the logarithm away from zero.
  for (uint32_t count : counts) total += static_cast<double>(count) + 1.0;
  for (size_t i = 0; i < m_classes.size(); ++i) {
    m_classes[i].logPrior = std::log((static_cast<double>(counts[i]) + 1.0) / total);
  }
}

void BayesClassifier::Classify(const BayesControl& control) {
  detail::WalkPreOrder(control.GetRootDocument(), control.GetDoBatch(), [&](Node* node) {
    if (auto* document = dynamic_cast<DocumentNode*>(node); document != nullptr) {
      ClassifyDocument(control, document);
    }
  });
}

void BayesClassifier::ClassifyDocument(const BayesControl& control, DocumentNode* document) {
  const auto* representation =
      dynamic_cast<const Representation*>(document->GetRepresentationNode(control.GetDocumentTag()));
  if (representation == nullptr || !representation->IsValid()) return;
  const double count = CountOf(representation, 1);
  std::vector<IndexedResult> items;
  m_scores.clear();
  std::vector<uint32_t> ids;
  double best = -std::numeric_limits<double>::infinity();
  for (const LearnedClass& learned : m_classes) {
    const double score = count * learned.model->dot(*representation) + learned.logPrior;
    // A NaN would break the ordering the sort relies on, and an infinity would spoil the
    // normalisation. Score and id are pushed together, so they stay aligned when a class is
    // skipped.
    if (!std::isfinite(score)) continue;
    m_scores.push_back(score);
    ids.push_back(learned.classId);
    best = std::max(best, score);
  }
  if (m_scores.empty()) return;
  if (control.GetDoNormalize()) {
    double sum = 0.0;
    for (double& score : m_scores) {
      // Subtracting the best score makes the largest exponent 0, so exp cannot overflow and the
      // sum is at least 1. Scores of -1000 and -1001 become 1 and 0.368, then 0.731 and 0.269.
      score = std::exp(score - best);
      sum += score;
    }
    for (double& score : m_scores) score /= sum;
  }
  for (size_t i = 0; i < m_scores.size(); ++i) items.emplace_back(ids[i], static_cast<float>(m_scores[i]));
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // Compares the doubles, since two different scores may round to the same float in items. Equal
    // scores go to the smaller class id.
    if (m_scores[a] != m_scores[b]) return m_scores[a] > m_scores[b];
    return ids[a] < ids[b];
  });
  std::vector<IndexedResult> sorted;
  for (size_t i : order) {
    // A maximum of 0 means no limit.
    if (control.GetMaxResults() != 0 && sorted.size() >= control.GetMaxResults()) break;
    sorted.push_back(items[i]);
  }
  SparseResult* result = SparseResult::Create(control.GetResultTag());
  result->SetResults(sorted);
  document->AddRepresentation(result);
}

}  // namespace Tarn
