// The text analyzer: example slots, the seeded sampling, insertion and
// removal, projections and its stream.
#include <gtest/gtest.h>

#include <sstream>

#include "TestDocuments.h"
#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/Result.h"
#include "tarn/StreamHelper.h"
#include "tarn/TextAnalyzer.h"

namespace Tarn {
namespace {

using testing::AddDocument;

// n documents below a root; with distinct texts when asked.
DocumentNode* Documents(size_t n, bool distinct) {
  // Seven words, because the text below writes a document's number in base 7, one word per digit.
  static const wchar_t* const kWords[] = {L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta", L"eta"};
  DocumentNode* root = AddDocument(nullptr, 0, L"");
  for (size_t i = 0; i < n; ++i) {
    std::wstring text = L"common words";
    if (distinct) {
      // Spells i + 1 in base 7, lowest digit first, each digit shifted by its position j, so that
      // no two documents get the same text. i = 0 gives k = 1 and "beta"; i = 6 gives k = 7, so
      // "alpha" for 7 % 7 and then "gamma" for (1 + 1) % 7.
      for (size_t k = i + 1, j = 0; k > 0; k /= 7, ++j) text += std::wstring(L" ") + kWords[(k + j) % 7];
    }
    // The root takes the new node's reference, so the pointer can be dropped and releasing the
    // root is enough for the caller.
    AddDocument(root, 0, text);
  }
  return root;
}

size_t Count(const std::vector<int8_t>& values, int8_t value) {
  return static_cast<size_t>(std::count(values.begin(), values.end(), value));
}

// 41, 18467 and 6334 are the well-known first values of the Microsoft C runtime's rand() after
// srand(1), so the generator has to reproduce that sequence exactly. The loop then checks that a
// position stays below its bound.
TEST(SampleRandomTest, ClassicSequenceAndPositionsInRange) {
  SampleRandom random(1);
  EXPECT_EQ(random.Next(), 41);
  EXPECT_EQ(random.Next(), 18467);
  EXPECT_EQ(random.Next(), 6334);
  SampleRandom positions(TextAnalyzer::kSeed);
  for (int i = 0; i < 100000; ++i) ASSERT_LT(positions.Position(1001), 1001u);
}

// Runs on both sides of the limit. All n examples are stored in either case, but 1000 at most are
// active: with 1001 documents exactly one slot carries -1. A slot left out by the sampling does
// not count as free.
TEST(TextAnalyzerTest, TrainingSamplesAboveTheExampleLimit) {
  for (size_t n : {1000u, 1001u}) {
    TextAnalyzer* analyzer = TextAnalyzer::Create();
    DocumentNode* docs = Documents(n, false);
    analyzer->Train(docs, nullptr);
    EXPECT_EQ(analyzer->GetExamples().size(), n);
    EXPECT_EQ(Count(analyzer->GetActivity(), 1), 1000u);
    EXPECT_EQ(Count(analyzer->GetActivity(), -1), n - 1000);
    EXPECT_EQ(analyzer->GetFreeSlots(), 0u);
    docs->Release();
    analyzer->Release();
  }
}

// Removal depends on what would be left: two of five would leave three, which is refused as a
// whole, while one of five leaves four and goes through.
TEST(TextAnalyzerTest, RemoveNeedsMoreThanThreeRemainingExamples) {
  TextAnalyzer* analyzer = TextAnalyzer::Create();
  DocumentNode* docs = Documents(5, true);
  analyzer->Train(docs, nullptr);
  ASSERT_EQ(analyzer->GetPca().GetActiveExamples().size(), 5u);
  // Two documents: 2 + 3 is not below 5, nothing changes.
  DocumentNode* two = AddDocument(nullptr, 0, L"");
  for (int i : {0, 1}) {
    two->AddChild(docs->GetChildren()[i]);
    // The document now hangs below two roots and each gives back a reference when it goes, so the
    // second root needs one of its own. Without it the releases at the end would give back one
    // reference too many.
    docs->GetChildren()[i]->AddRefCount();
  }
  analyzer->Remove(two, nullptr);
  EXPECT_EQ(analyzer->GetFreeSlots(), 0u);
  DocumentNode* one = AddDocument(nullptr, 0, L"");
  one->AddChild(docs->GetChildren()[2]);
  docs->GetChildren()[2]->AddRefCount();
  analyzer->Remove(one, nullptr);
  EXPECT_EQ(analyzer->GetFreeSlots(), 1u);
  // Slots follow the order of the training documents, so the third document is found in slot 2.
  EXPECT_EQ(analyzer->GetActivity()[2], -1);
  EXPECT_EQ(analyzer->GetExamples().size(), 5u);  // the removed example stays stored
  EXPECT_EQ(analyzer->GetPca().GetActiveExamples().size(), 4u);
  one->Release();
  two->Release();
  docs->Release();
  analyzer->Release();
}

// Six examples less two removed plus three inserted make seven active ones. Two of the new ones
// take the freed slots 1 and 3 and the third is appended, which is why the list grows from six to
// seven and not to nine.
TEST(TextAnalyzerTest, InsertFillsFreeSlotsFirst) {
  TextAnalyzer* analyzer = TextAnalyzer::Create();
  DocumentNode* docs = Documents(6, true);
  analyzer->Train(docs, nullptr);
  DocumentNode* gone = AddDocument(nullptr, 0, L"");
  for (int i : {1, 3}) {
    DocumentNode* single = AddDocument(nullptr, 0, L"");
    single->AddChild(docs->GetChildren()[i]);
    docs->GetChildren()[i]->AddRefCount();
    // The documents go one at a time; with six and then five active examples, taking one away
    // still leaves more than three.
    analyzer->Remove(single, nullptr);
    single->Release();
  }
  ASSERT_EQ(analyzer->GetFreeSlots(), 2u);
  DocumentNode* fresh = Documents(3, false);
  // Kept as an address, to show after the insertion that an occupied slot still holds the very
  // same object.
  const QuadIntRep* kept = analyzer->GetExamples()[0];
  analyzer->Insert(fresh, nullptr);
  EXPECT_EQ(analyzer->GetFreeSlots(), 0u);
  ASSERT_EQ(analyzer->GetExamples().size(), 7u);
  EXPECT_EQ(analyzer->GetExamples()[0], kept);
  const QuadIntRep* inserted = fresh->GetChildren()[0] != nullptr
                                   ? dynamic_cast<DocumentNode*>(fresh->GetChildren()[0])
                                         ->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag())
                                   : nullptr;
  // Compares pointers: the slot shares the representation that hangs on the inserted document. The
  // first new document goes into the lowest free slot, 1.
  EXPECT_EQ(analyzer->GetExamples()[1], inserted);
  EXPECT_EQ(Count(analyzer->GetActivity(), 1), 7u);
  gone->Release();
  fresh->Release();
  docs->Release();
  analyzer->Release();
}

TEST(TextAnalyzerTest, RunProjectsUnderTxan) {
  TextAnalyzer* analyzer = TextAnalyzer::Create();
  DocumentNode* docs = Documents(8, true);
  analyzer->Train(docs, nullptr);
  // Without this check the size comparison at the end could hold with zero eigenvalues and an
  // empty result.
  ASSERT_FALSE(analyzer->GetPca().GetEigenvalues().empty());
  DocumentNode* probe = AddDocument(nullptr, 0, L"common words beta gamma");
  AddDocument(probe, 0, L"common words delta");
  analyzer->Run(probe, nullptr, false);
  EXPECT_NE(probe->GetRepresentationNode(MakeRepTag("Txan")), nullptr);
  auto* child = dynamic_cast<DocumentNode*>(probe->GetChildren()[0]);
  // With the last argument false the projection stops at the node itself; the second Run passes
  // true and reaches the child.
  EXPECT_EQ(child->GetRepresentationNode(MakeRepTag("Txan")), nullptr);
  analyzer->Run(probe, nullptr, true);
  auto* result = child->GetRepresentationAs<FullResult>(MakeRepTag("Txan"));
  ASSERT_NE(result, nullptr);
  // A projection has one value per eigenvalue that the training kept.
  EXPECT_EQ(result->GetResults().size(), analyzer->GetPca().GetEigenvalues().size());
  probe->Release();
  docs->Release();
  analyzer->Release();
}

// A copy shares the transformer and the examples; both may go in any order.
TEST(TextAnalyzerTest, CopiesShareTheExamplesSafely) {
  TextAnalyzer* analyzer = TextAnalyzer::Create();
  DocumentNode* docs = Documents(6, true);
  analyzer->Train(docs, nullptr);
  docs->Release();
  // Deriving from TextAnalyzer lets the test reach the copy constructor from within the class
  // hierarchy.
  struct Copy : TextAnalyzer {
    explicit Copy(const TextAnalyzer& other) : TextAnalyzer(other) {}
  };
  auto* copy = new Copy(*analyzer);
  // The copy comes from new and not from Create, so the test itself takes the reference that the
  // last Release gives back.
  copy->AddRefCount();
  // Compares addresses, so a copy holding equal but separate examples would fail here.
  EXPECT_EQ(&copy->GetExamples(), &analyzer->GetExamples());
  analyzer->Release();
  DocumentNode* probe = AddDocument(nullptr, 0, L"common words beta");
  copy->Run(probe, nullptr, true);
  EXPECT_NE(probe->GetRepresentationNode(MakeRepTag("Txan")), nullptr);
  probe->Release();
  copy->Release();
}

TEST(TextAnalyzerTest, StreamRoundTripAndActivityCountRefused) {
  TextAnalyzer* analyzer = TextAnalyzer::Create();
  DocumentNode* docs = Documents(6, true);
  analyzer->Train(docs, nullptr);
  std::stringstream stream;
  ASSERT_TRUE(analyzer->Save(&stream));
  TextAnalyzer* loaded = TextAnalyzer::Create();
  ASSERT_TRUE(loaded->Load(&stream));
  EXPECT_EQ(loaded->GetExamples().size(), 6u);
  EXPECT_EQ(loaded->GetActivity(), analyzer->GetActivity());
  // Run stores its result in the document, so each analyzer gets its own document with the same
  // text and neither overwrites the other's projection.
  DocumentNode* a = Documents(1, true);
  DocumentNode* b = Documents(1, true);
  analyzer->Run(a, nullptr, true);
  loaded->Run(b, nullptr, true);
  auto* ra = dynamic_cast<DocumentNode*>(a->GetChildren()[0])->GetRepresentationAs<FullResult>(MakeRepTag("Txan"));
  auto* rb = dynamic_cast<DocumentNode*>(b->GetChildren()[0])->GetRepresentationAs<FullResult>(MakeRepTag("Txan"));
  ASSERT_NE(ra, nullptr);
  ASSERT_NE(rb, nullptr);
  for (uint32_t k = 0; k < ra->GetResults().size(); ++k) EXPECT_NEAR(ra->GetResult(k), rb->GetResult(k), 1e-4);
  // Two empty slots and an activity count of 1.
  std::ostringstream bad;
  StreamHelper::WriteLong(&bad, 2);
  StreamHelper::WriteLong(&bad, 0);
  StreamHelper::WriteLong(&bad, 0);
  StreamHelper::WriteLong(&bad, 0);
  StreamHelper::WriteLong(&bad, 0);
  StreamHelper::WriteLong(&bad, 0);
  StreamHelper::WriteLong(&bad, 1);
  bad.put(1);
  std::istringstream in(bad.str());
  // An activity count that differs from the slot count has to throw; ADD_FAILURE catches a Load
  // that merely returns.
  try {
    loaded->Load(&in);
    ADD_FAILURE();
  } catch (const FileIOException& e) {
    EXPECT_EQ(e.GetErrorId(), 2004);
  }
  // str() gives the whole buffer although Load has already read it. A stream that ends early is
  // reported by the return value false, unlike the contradictory count above.
  std::istringstream cut(stream.str().substr(0, 30));
  EXPECT_FALSE(loaded->Load(&cut));
  a->Release();
  b->Release();
  loaded->Release();
  docs->Release();
  analyzer->Release();
}

}  // namespace
}  // namespace Tarn
