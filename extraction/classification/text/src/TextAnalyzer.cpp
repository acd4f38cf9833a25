// The text analyzer: example slots over quad-gram representations and the
// principal component analysis of them (see TextAnalyzer.h).
#include "tarn/TextAnalyzer.h"
#include "internal/ModuleStatics.h"

#include <istream>
#include <new>
#include <ostream>

#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/QuadTransformer.h"
#include "tarn/RepFactory.h"
#include "tarn/StreamHelper.h"
#include "tarn/TextRepresentation.h"

namespace Tarn {

namespace {

void ReleaseTransformer(QuadTransformer* transformer) {
  if (transformer != nullptr) transformer->Release();
}

// The deleter of the shared example list. It gives back one reference for each slot and then the
// vector itself, so every pointer placed in the list must come with a reference of its own.
void ReleaseExamples(std::vector<QuadIntRep*>* examples) {
  if (examples == nullptr) return;
  for (QuadIntRep* example : *examples) example->Release();
  delete examples;
}

void ReleaseAll(std::vector<QuadIntRep*>& examples) {
  for (QuadIntRep* example : examples) example->Release();
  examples.clear();
}

std::vector<Representation*> AsRepresentations(const std::vector<QuadIntRep*>& examples) {
  return std::vector<Representation*>(examples.begin(), examples.end());
}

}  // namespace

namespace {
const std::wstring* g_analyzerName = nullptr;  // made at load, given back at unload
}  // namespace

const std::wstring& TextAnalyzer::GetName() {
  if (g_analyzerName == nullptr) g_analyzerName = new std::wstring(L"TextAnalyzer");
  return *g_analyzerName;
}

void ReleaseTextAnalyzerName() {
  delete g_analyzerName;
  g_analyzerName = nullptr;
}

std::shared_ptr<TextAnalyzer::Examples> TextAnalyzer::NewExamples() {
  auto* examples = new (std::nothrow) Examples();
  if (examples == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  return std::shared_ptr<Examples>(examples, ReleaseExamples);
}

TextAnalyzer::TextAnalyzer() {
  SetResultRepTag(GetDefaultResultTag());
  SetInternalRepTag(QuadIntRep::GetDefaultTag());
  QuadTransformer* transformer = new (std::nothrow) QuadTransformer();
  if (transformer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  m_transformer = std::shared_ptr<QuadTransformer>(transformer, ReleaseTransformer);
  m_examples = NewExamples();
}

TextAnalyzer* TextAnalyzer::Create() {
  TextAnalyzer* analyzer = new (std::nothrow) TextAnalyzer();
  if (analyzer == nullptr) throw BaseException(ErrorId::kOutOfMemory);
  analyzer->AddRefCount();
  return analyzer;
}

RepTag TextAnalyzer::GetExternalRepTag() const { return TextRepresentation::GetDefaultTag(); }

RepTag TextAnalyzer::GetDefaultInternalRepTag() const { return QuadIntRep::GetDefaultTag(); }

// Covers the whole tree whatever the caller does next. The representations stay on the nodes,
// where Candidates and the projection find them, so the return value is not needed.
void TextAnalyzer::Represent(DocumentNode* node, Cache* cache) {
  RepFactory factory(node, m_transformer.get(), cache);
  factory.SetBatch(true);
  factory.CreateNode();
}

// The pointers are borrowed from the nodes in pre-order, without references. Train and Insert add
// one for each representation they keep.
std::vector<QuadIntRep*> TextAnalyzer::Candidates(DocumentNode* node, bool validOnly) const {
  std::vector<QuadIntRep*> found;
  PreOrderTraverser<DocumentNode>* walk = PreOrderTraverser<DocumentNode>::Create(node);
  while (DocumentNode* document = walk->Next()) {
    QuadIntRep* representation = document->GetRepresentationAs<QuadIntRep>(GetInternalRepTag());
    if (representation != nullptr && (!validOnly || representation->IsValid())) found.push_back(representation);
  }
  walk->Release();
  return found;
}

void TextAnalyzer::Train(DocumentNode* node, Cache* cache) {
  if (node == nullptr) return;
  Represent(node, cache);
  std::vector<QuadIntRep*> candidates = Candidates(node, false);
  // New references are taken before the old ones are released. Training again on the same tree can
  // offer the very objects already held, and releasing first could destroy them.
  for (QuadIntRep* candidate : candidates) candidate->AddRefCount();
  ReleaseAll(*m_examples);
  *m_examples = candidates;
  const uint32_t n = static_cast<uint32_t>(candidates.size());
  std::vector<QuadIntRep*> chosen = candidates;
  std::vector<uint32_t> positions(n);
  for (uint32_t i = 0; i < n; ++i) positions[i] = i;
  // Above the limit a random subset is learned: n swaps of two different places, then the front
  // kMaxExamples are kept. Positions are swapped along with the examples, so they still name the
  // original slots. The fixed seed gives the same choice for the same n.
  if (kMaxExamples < n) {
    SampleRandom random(kSeed);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = random.Position(n);
      uint32_t b = random.Position(n);
      while (b == a) b = random.Position(n);
      std::swap(chosen[a], chosen[b]);
      std::swap(positions[a], positions[b]);
    }
    chosen.resize(kMaxExamples);
    positions.resize(kMaxExamples);
  }
  // All candidates keep a slot, but only the chosen ones are active. With five candidates and a
  // limit of three, the positions 4, 0, 2 give the activity 1, -1, 1, -1, 1.
  m_activity.assign(n, -1);
  for (uint32_t position : positions) m_activity[position] = 1;
  // Slots passed over by the sampling are -1 yet not counted as free, so Insert appends new slots
  // until Remove has freed some.
  m_freeSlots = 0;
  PcaControl control;
  control.SetDoExamples(true);
  control.SetDoLearn(true);
  control.SetEnableRelearn(true);
  control.SetExampleVector(AsRepresentations(chosen));
  control.SetActivityVector(std::vector<int8_t>(chosen.size(), 1));
  m_pca.DoAlgorithm(&control);
}

void TextAnalyzer::Insert(DocumentNode* node, Cache* cache) {
  if (node == nullptr) return;
  Represent(node, cache);
  std::vector<QuadIntRep*> fresh = Candidates(node, false);
  const size_t k = fresh.size(), n = m_examples->size(), f = m_freeSlots;
  // Compares the number of slots after the insertion with the limit, less those that can be
  // reused: 10 slots, 2 of them free, and 5 new documents need 13. If they do not fit, none of
  // them is inserted, though their representations stay on the nodes.
  if (kMaxExamples < k + n - f) return;
  Examples examples = *m_examples;
  std::vector<int8_t> activity = m_activity;
  size_t next = 0;
  for (size_t slot = 0; slot < examples.size() && next < k && m_freeSlots > 0; ++slot) {
    if (activity[slot] >= 0) continue;
    // The new reference comes before the release of the old one, since both can be the same object
    // when a removed document is inserted again.
    fresh[next]->AddRefCount();
    examples[slot]->Release();
    examples[slot] = fresh[next++];
    // 0 marks an example as new for the analysis below. The loop at the end turns it into 1 once
    // the analysis has run.
    activity[slot] = 0;
    --m_freeSlots;
  }
  for (; next < k; ++next) {
    fresh[next]->AddRefCount();
    examples.push_back(fresh[next]);
    activity.push_back(0);
  }
  std::vector<int8_t> relearn;
  for (int8_t value : activity) {
    if (value >= 0) relearn.push_back(value);
  }
  relearn.resize(examples.size(), 0);
  *m_examples = examples;
  m_activity = activity;
  PcaControl control;
  control.SetDoExamples(true);
  control.SetEnableRelearn(true);
  control.SetDoInsert(true);
  control.SetExampleVector(AsRepresentations(*m_examples));
  control.SetActivityVector(relearn);
  m_pca.DoAlgorithm(&control);
  for (int8_t& value : m_activity) {
    if (value == 0) value = 1;
  }
}

void TextAnalyzer::Remove(DocumentNode* node, Cache* cache) {
  if (node == nullptr) return;
  Represent(node, cache);
  const std::vector<QuadIntRep*> gone = Candidates(node, true);
  // At least four more slots than documents to remove are required, otherwise nothing is removed.
  // With 10 slots, 6 documents pass, since 9 < 10, and 7 do not. The count includes slots that are
  // already inactive.
  if (!(gone.size() + 3 < m_examples->size())) return;
  for (const QuadIntRep* document : gone) {
    for (size_t slot = 0; slot < m_examples->size(); ++slot) {
      // Each document frees at most one active slot. Two equal documents free two slots, because
      // the first match is already -1 when the second is looked up. The example stays in its slot,
      // with its reference, until Insert reuses the slot.
      if (m_activity[slot] > 0 && (*m_examples)[slot]->IsIdentical(*document)) {
        m_activity[slot] = -1;
        ++m_freeSlots;
        break;
      }
    }
  }
  PcaControl control;
  control.SetDoExamples(true);
  control.SetEnableRelearn(true);
  control.SetDoRemove(true);
  control.SetExampleVector(AsRepresentations(*m_examples));
  control.SetActivityVector(m_activity);
  m_pca.DoAlgorithm(&control);
}

// Represents the whole tree first, because the projection reads the quad-gram representations from
// the nodes by tag. The batch flag affects only the projection.
void TextAnalyzer::Run(DocumentNode* node, Cache* cache, bool batch) {
  if (node == nullptr) return;
  Represent(node, cache);
  PcaControl control;
  control.SetDoProject(true);
  control.SetDoBatch(batch);
  control.SetRepresentationTag(QuadIntRep::GetDefaultTag());
  control.SetResultTag(GetResultRepTag());
  control.SetSourceNode(node);
  m_pca.DoAlgorithm(&control);
}

bool TextAnalyzer::Save(std::ostream* stream) {
  if (stream == nullptr || !m_examples) return false;
  try {
    StreamHelper::WriteLong(stream, static_cast<int32_t>(m_examples->size()));
    for (QuadIntRep* example : *m_examples) {
      if (!example->Save(stream)) return false;
    }
    StreamHelper::WriteLong(stream, static_cast<int32_t>(m_freeSlots));
    StreamHelper::WriteLong(stream, static_cast<int32_t>(m_activity.size()));
    // One byte for each slot. The mark -1 goes out as 0xFF, and the int8_t cast in Load makes it
    // -1 again.
    for (int8_t value : m_activity) stream->put(static_cast<char>(value));
  } catch (const BaseException&) {
    return false;
  }
  return m_pca.Save(stream);
}

bool TextAnalyzer::Load(std::istream* stream) {
  if (stream == nullptr) return false;
  Examples examples;
  // Everything is collected in locals, so the old examples stay in place until the new ones are
  // complete. The exits through here give back what has been read so far.
  const auto fail = [&examples] {
    ReleaseAll(examples);
    return false;
  };
  uint32_t freeSlots = 0, m = 0;
  std::vector<int8_t> activity;
  try {
    const uint32_t n = static_cast<uint32_t>(StreamHelper::ReadLong(stream));
    for (uint32_t i = 0; i < n; ++i) {
      QuadIntRep* example = QuadIntRep::Create();
      // Goes into the list before it is read, so that fail releases this example too when its load
      // breaks off.
      examples.push_back(example);
      if (!example->Load(stream)) return fail();
    }
    freeSlots = static_cast<uint32_t>(StreamHelper::ReadLong(stream));
    m = static_cast<uint32_t>(StreamHelper::ReadLong(stream));
  } catch (const FileIOException&) {
    return fail();
  }
  // Every slot has one activity value; another count would have later
  // steps read activity outside the slots.
  if (m != examples.size() || freeSlots > examples.size()) {
    ReleaseAll(examples);
    throw FileIOException(ErrorId::kStreamRead);
  }
  for (uint32_t i = 0; i < m; ++i) {
    // Kept as an int, so a stored 0xFF arrives as 255 and is not mistaken for the end of the
    // stream.
    const int c = stream->get();
    if (c == std::char_traits<char>::eof()) return fail();
    activity.push_back(static_cast<int8_t>(c));
  }
  if (!m_pca.Load(stream)) return fail();
  std::vector<Representation*> relearn;
  std::vector<int8_t> relearnActivity;
  uint32_t freeTaken = 0;
  for (size_t i = 0; i < examples.size(); ++i) {
    // Takes every active slot and the first freeSlots inactive ones. The counter moves only for
    // inactive slots, because the test stops early for active ones. Activity 1, -1, -1, 1 with one
    // free slot selects slots 0, 1 and 3.
    if (activity[i] >= 0 || freeTaken++ < freeSlots) {
      relearn.push_back(examples[i]);
      relearnActivity.push_back(activity[i]);
    }
  }
  // The references pass from the local list to the member by the plain copy that follows, so the
  // local list must not be released after this point.
  ReleaseAll(*m_examples);
  *m_examples = examples;
  m_activity = activity;
  m_freeSlots = freeSlots;
  PcaControl control;
  // Unlike Train, this asks for no learning: the analysis was read from the stream and is only
  // given its examples.
  control.SetDoExamples(true);
  control.SetExampleVector(relearn);
  control.SetActivityVector(relearnActivity);
  m_pca.DoAlgorithm(&control);
  return true;
}

}  // namespace Tarn
