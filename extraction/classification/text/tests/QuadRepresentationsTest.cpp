// The quad-gram representations: the log table, energies, dots and the
// model streams.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "TestDocuments.h"
#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/QuadTransformer.h"
#include "tarn/Result.h"
#include "tarn/StreamHelper.h"

namespace Tarn {
namespace {

// Checks the quad-gram histograms and class models: their log tables, scores, and the exact size
// and refusal rules of their streams. Represent turns a text into a histogram and ModelOf builds a
// one-text model from it, and the tests compare these with hand-worked values. The objects are
// reference counted, so each test releases what it was handed. The constants are the alphabet size
// and its powers, and the log table has one value for each key below kA3.
constexpr uint32_t kA = 34, kA2 = kA * kA, kA3 = kA2 * kA;

QuadIntRep* Represent(const std::wstring& text) {
  QuadTransformer transformer;
  DocumentNode* node = DocumentNode::Create();
  TextRepresentation* source = TextRepresentation::Create(text);
  transformer.DoTransform(source, node);
  source->Release();
  QuadIntRep* rep = node->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag());
  // The node owns the representation and is released next, so the caller needs a reference of its
  // own. Null comes back when the text is too short to give a quad-gram.
  if (rep != nullptr) rep->AddRefCount();
  node->Release();
  return rep;
}

QuadClassRep* ModelOf(const std::wstring& text) {
  uint32_t a = kA;
  QuadClassRep* model = QuadClassRep::Create(&a, 1, nullptr);
  QuadIntRep* rep = Represent(text);
  // Dereferences the result of Represent, so the text must give at least one quad-gram.
  model->add(*rep);
  rep->Release();
  model->CalculateLogRepresentation();
  return model;
}

TEST(QuadClassRepTest, LogRepresentationOfTheAbModel) {
  QuadClassRep* model = ModelOf(L"ab");
  const auto& log = model->GetLogRepresentation();
  ASSERT_EQ(log.size(), kA3);
  for (uint32_t k = 0; k < kA3; ++k) {
    // The text gives the single key 104. The 34 keys with remainder 104 modulo 1156 form one
    // group: 104 itself was seen and costs 0, while the other 33, such as 1260, get log 2. Groups
    // without a count stay at 0.
    const double expected = k == 104 ? 0.0 : (k % kA2 == 104 ? std::log(2.0) : 0.0);
    ASSERT_DOUBLE_EQ(log[k], expected) << k;
  }
  EXPECT_EQ(model->GetDocumentCount(), 1u);
  model->Release();
}

TEST(QuadClassRepTest, EnergiesAndDots) {
  QuadClassRep* model = ModelOf(L"abc abd");
  QuadIntRep* same = Represent(L"abc abd");
  QuadIntRep* other = Represent(L"xyz qqq");
  QuadIntRep* empty = QuadIntRep::Create();
  EXPECT_EQ(model->calculateEnergy(*empty), 0.0);
  EXPECT_GT(model->dot(*same), model->dot(*other));  // mean log probability
  EXPECT_LE(model->dot(*same), 0.0);
  DocumentNode* root = DocumentNode::Create();
  root->AddRepresentation(same);
  // AddRepresentation took over the reference from Represent, so another is added for the release
  // at the end of the test.
  same->AddRefCount();
  DocumentNode* second = DocumentNode::Create();
  second->AddRepresentation(other);
  other->AddRefCount();
  root->AddChild(second);
  // The call walks both documents and returns the lowest score. The highest is left in the model
  // as its maximum, which the next check reads.
  EXPECT_DOUBLE_EQ(model->CalculateMinimumEnergy(root, QuadIntRep::GetDefaultTag()), model->dot(*other));
  EXPECT_DOUBLE_EQ(model->GetMaximumEnergy(), model->dot(*same));
  SparseResult* notQuad = SparseResult::Create();
  // A representation of another type gets the model's minimum, so this has to follow the call that
  // sets it.
  EXPECT_DOUBLE_EQ(model->dot(*notQuad), model->GetMinimumEnergy());
  // Histogram intersection over the smaller number of distinct quad-grams.
  const double distinct = static_cast<double>(same->GetFeatureVec().size());
  // A histogram's intersection with itself is its whole count, which leaves count over distinct
  // keys.
  EXPECT_DOUBLE_EQ(same->dot(*same), same->GetCount() / distinct);
  EXPECT_EQ(same->dot(*empty), 0.0);  // no 0 / 0
  // A histogram insists on its own type and throws, whereas the model's dot falls back to its
  // minimum.
  EXPECT_THROW(same->dot(*model), std::bad_cast);
  notQuad->Release();
  root->Release();
  same->Release();
  other->Release();
  empty->Release();
  model->Release();
}

TEST(QuadClassRepTest, ModelWithoutQuadGramsStaysInvalidAndFinite) {
  uint32_t a = kA;
  QuadClassRep* model = QuadClassRep::Create(&a, 1, nullptr);
  // A three-code count without any quad-gram count leaves the model invalid, yet the log
  // calculation must not produce infinities or NaN from it.
  model->GetFrequency2Map()[104] = 3;
  EXPECT_FALSE(model->IsValid());
  model->CalculateLogRepresentation();
  for (double v : model->GetLogRepresentation()) ASSERT_TRUE(std::isfinite(v));
  model->Release();
}

TEST(QuadIntRepTest, StreamRoundTripAndRefusals) {
  QuadIntRep* empty = QuadIntRep::Create();
  std::stringstream emptyStream;
  ASSERT_TRUE(empty->Save(&emptyStream));
  // An empty histogram stops after eight bytes. A filled one takes 16 bytes plus 8 for each entry
  // of either vector.
  EXPECT_EQ(emptyStream.str().size(), 8u);
  QuadIntRep* rep = Represent(L"abc a-b");
  std::stringstream stream;
  ASSERT_TRUE(rep->Save(&stream));
  EXPECT_EQ(stream.str().size(), 16 + 8 * (rep->GetFeatureVec().size() + rep->GetBiFeatureVec().size()));
  QuadIntRep* loaded = QuadIntRep::Create();
  ASSERT_TRUE(loaded->Load(&stream));
  EXPECT_TRUE(loaded->IsIdentical(*rep));
  const std::string bytes = stream.str();
  // One missing byte leaves the last value incomplete, which must be refused.
  std::stringstream cut(bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(loaded->Load(&cut));
  std::string big = bytes;
  big[12] = '\xFF';  // first key far beyond the size
  big[13] = '\xFF';
  big[14] = '\xFF';
  std::stringstream beyond(big);
  EXPECT_FALSE(loaded->Load(&beyond));
  EXPECT_FALSE(loaded->Load(nullptr));
  loaded->Release();
  rep->Release();
  empty->Release();
}

TEST(QuadClassRepTest, StreamRoundTripWithChildren) {
  QuadClassRep* root = ModelOf(L"ab cd");
  uint32_t a = kA;
  QuadClassRep* child = QuadClassRep::Create(&a, 5, root);
  // The root takes over the child's reference, so the child is not released separately.
  root->AddChild(child);
  root->SetMinimumEnergy(-2.5);
  std::stringstream stream;
  ASSERT_TRUE(root->Save(&stream));
  // Each model takes 4 bytes of version, 40 of header (two doubles and six 32-bit fields) and 8 x
  // 39304 = 314432 of log values. The child has no counts, so only the root's maps add pairs of 8
  // bytes.
  EXPECT_EQ(stream.str().size(), 2 * (4 + 40 + 8 * kA3) + 8 * (root->GetFrequency2Map().size() +
                                                               root->GetFrequency3Map().size()));
  QuadClassRep* loaded = QuadClassRep::Create(static_cast<const uint32_t*>(nullptr), 0, nullptr);
  ASSERT_TRUE(loaded->Load(&stream));
  EXPECT_EQ(loaded->GetMinimumEnergy(), -2.5);
  EXPECT_EQ(loaded->GetLogRepresentation(), root->GetLogRepresentation());
  EXPECT_EQ(loaded->GetFrequency3Map(), root->GetFrequency3Map());
  ASSERT_EQ(loaded->ChildCount(), 1u);
  auto* loadedChild = dynamic_cast<QuadClassRep*>(loaded->GetChildren()[0]);
  ASSERT_NE(loadedChild, nullptr);
  EXPECT_EQ(loadedChild->GetClassId(), 5u);
  // The parent link is rebuilt while loading, so it must point at the new root.
  EXPECT_EQ(loadedChild->GetParentDocument(), loaded);
  loaded->Release();
  root->Release();
}

// A one-model stream with the given header fields and no values after
// them (enough for the refusals, which come before the values).
std::string Header(int32_t version, uint32_t logCount, uint32_t alphabet) {
  std::ostringstream out;
  StreamHelper::WriteLong(&out, version);
  StreamHelper::WriteDouble(&out, 0.0);
  StreamHelper::WriteDouble(&out, 0.0);
  // These fields start at byte 20, after the version and two doubles. The third is therefore at
  // byte 28, where the key test puts its pair count.
  for (uint32_t v : {logCount, 0u, 0u, 1u, alphabet, 0u}) StreamHelper::WriteLong(&out, static_cast<int32_t>(v));
  return out.str();
}

TEST(QuadClassRepTest, LoadRefusesBadStreams) {
  struct Case {
    std::string bytes;
    int32_t error;
  };
  std::string keyBeyond = Header(1, 0, 0);
  keyBeyond[28] = 1;  // one quad-gram pair, while A^3 is 0
  // Supplies the eight bytes of the announced pair, so the refusal comes from the key range and
  // not from a short stream.
  keyBeyond += std::string(8, '\0');
  // Each case breaks one rule. For alphabet 100 the count 1000000 does equal 100 cubed, so only
  // the limit on the alphabet can refuse it. Error 18 is the version mismatch and 2004 a stream
  // that can't be used.
  const Case cases[] = {
      {Header(2, 0, 0), 18},
      {Header(1, 0, 0).substr(0, 20), 2004},
      {Header(1, 100, kA), 2004},     // log-value count other than A^3
      {Header(1, kA3, kA), 2004},     // values missing
      {Header(1, 1000000, 100), 2004},  // alphabet beyond any table
      {keyBeyond, 2004},
      {std::string(), 2004},
  };
  for (const Case& c : cases) {
    QuadClassRep* model = QuadClassRep::Create(static_cast<const uint32_t*>(nullptr), 0, nullptr);
    std::istringstream in(c.bytes);
    try {
      model->Load(&in);
      // Reached whenever Load returns at all, so a plain false result would fail the test too.
      ADD_FAILURE() << "accepted a stream of " << c.bytes.size() << " bytes";
    } catch (const BaseException& e) {
      EXPECT_EQ(e.GetErrorId(), c.error);
      if (c.error == 18) {
        EXPECT_EQ(e.GetMessageText(), L"TextClassifier");
      }
      if (c.error == 2004) {
        EXPECT_NE(dynamic_cast<const FileIOException*>(&e), nullptr);
      }
    }
    model->Release();
  }
  QuadClassRep* model = QuadClassRep::Create(static_cast<const uint32_t*>(nullptr), 0, nullptr);
  try {
    model->Load(nullptr);
    ADD_FAILURE();
  } catch (const BaseException& e) {
    // A null stream throws here, while QuadIntRep::Load answers false.
    EXPECT_EQ(e.GetErrorId(), 1);
  }
  model->Release();
}

}  // namespace
}  // namespace Tarn
