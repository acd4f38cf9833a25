// The host's classification framework: document nodes, text
// representations, result types, the Bayes and principal-component
// algorithms and the folder cache.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <istream>
#include <ostream>

#include "tarn/BayesClassifier.h"
#include "tarn/ClassifierFactories.h"
#include "tarn/DocumentNode.h"
#include "tarn/FolderCache.h"
#include "tarn/PcaAnalyzer.h"
#include "tarn/Result.h"
#include "tarn/TextRepresentation.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

// A representation of one number: dot is -(x - mean)^2 / 2, so the Bayes
// score is a Gaussian log-likelihood; the stream is the number.
class Point : public Node, public Representation, public BayesCounts {
 public:
  // The tag must be exactly four characters, since the parameter is an array of five with the
  // terminator. The object comes back with one reference already counted, so a test that keeps the
  // pointer has to call Release on it.
  static Point* Create(const char (&tag)[5], double x, uint32_t count = 1) {
    Point* p = new Point(MakeRepTag(tag), x, count);
    p->AddRefCount();
    return p;
  }
  // The receiver's own tag picks the formula, so the call is not symmetric across tags. A "Cls_"
  // point at 0 asked about a point at 4 gives -8, while "Doc_" points at 1 and 2 give the plain
  // product 2, which is what the principal-component test needs. The cast is unchecked: the other
  // representation must also be a Point.
  double dot(const Representation& other) const override {
    const double d = x_ - static_cast<const Point&>(other).x_;
    return GetTagId() == MakeRepTag("Cls_").id ? -d * d / 2.0 : x_ * static_cast<const Point&>(other).x_;
  }
  bool IsValid() const override { return true; }
  uint32_t GetBayesCount() const override { return count_; }
  bool Save(std::ostream* s) override { return s->write(reinterpret_cast<const char*>(&x_), 8).good(); }
  // Reading exactly eight bytes leaves the stream good even at its end; a shorter stream makes
  // this return false. The bytes are the double as it lies in memory, matching Save.
  bool Load(std::istream* s) override { return s->read(reinterpret_cast<char*>(&x_), 8).good(); }
  double x() const { return x_; }

 private:
  // Private, so that Create is the way in and no Point starts without its first reference.
  Point(RepTag tag, double x, uint32_t count) : Representation(tag), x_(x), count_(count) {}
  double x_;
  uint32_t count_;
};

std::wstring Native(const std::filesystem::path& p) { return tarn::platform::FromNativePath(p.string()); }

TEST(DocumentNodeTest, ChildrenParentsAndRepresentationsByTag) {
  DocumentNode* root = DocumentNode::Create();
  DocumentNode* child = DocumentNode::Create();
  child->SetClassId(7);
  root->AddChild(child);
  EXPECT_EQ(child->GetParentDocument(), root);
  EXPECT_EQ(root->ChildCount(), 1u);
  child->AddRepresentation(Point::Create("Aaaa", 1.0));
  child->AddRepresentation(Point::Create("Bbbb", 2.0));
  // A second representation under a tag already present: the lookup below must give 3.0, not 1.0,
  // and "Bbbb" must stay as it was.
  child->AddRepresentation(Point::Create("Aaaa", 3.0));
  EXPECT_DOUBLE_EQ(child->GetRepresentationAs<Point>(MakeRepTag("Aaaa"))->x(), 3.0);
  EXPECT_DOUBLE_EQ(child->GetRepresentationAs<Point>(MakeRepTag("Bbbb"))->x(), 2.0);
  EXPECT_EQ(child->GetRepresentationNode(MakeRepTag("Cccc")), nullptr);
  // The iterator is positioned by Start before Done or Current is asked, and it is released
  // separately from the node. Past the end, Current gives null instead of the last child.
  VectorIterator* it = root->GetVectorIterator();
  it->Start();
  ASSERT_FALSE(it->Done());
  EXPECT_EQ(it->Current(), child);
  it->Next();
  EXPECT_TRUE(it->Done());
  EXPECT_EQ(it->Current(), nullptr);
  it->Release();
  // The first character lands in the lowest byte, so "Iqad" becomes 0x64617149. The shifts bind
  // tighter than the bitwise or, hence no parentheses.
  EXPECT_EQ(MakeRepTag("Iqad").id, 'I' | 'q' << 8 | 'a' << 16 | 'd' << 24);
  root->Release();
}

TEST(TextRepresentationTest, TextAndFilesInTheirEncodings) {
  tarn::testing::TempFolder folder;
  // The encoding decides which expected text is compared: utf16 for kEncodingUtf16, otherwise
  // ansi. The other one stays empty.
  struct Case {
    std::string bytes;
    int32_t encoding;
    std::u16string utf16;
    std::string ansi;
  };
  // Inputs with zero bytes give their length explicitly, because a plain literal would end at the
  // first zero. The literals are split after the mark because 'a' is a hex digit and would
  // otherwise be read as part of the escape before it.
  const Case cases[] = {
      {"ab\xE9", TextRepresentation::kEncoding8Bit, u"", "ab\xE9"},
      {std::string("\xFF\xFE" "a\0\x10\x04", 6), TextRepresentation::kEncodingUtf16, u"a\u0410", ""},
      {"\xEF\xBB\xBF" "a\xD0\x90\xF0\x9F\x98\x80", TextRepresentation::kEncodingUtf16, u"a\u0410\U0001F600", ""},
      // Big-endian UTF-16 by its mark FE FF, a surrogate pair included.
      {std::string("\xFE\xFF" "\0a\x04\x10\xD8\x3D\xDE\x00", 10), TextRepresentation::kEncodingUtf16,
       u"a\u0410\U0001F600", ""},
      // A last unit cut short is dropped.
      {std::string("\xFF\xFE" "a\0b", 5), TextRepresentation::kEncodingUtf16, u"a", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    const auto path = folder.File("t" + std::to_string(n++) + ".txt");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the representation opens it.
    std::ofstream(path, std::ios::binary) << c.bytes;
    TextRepresentation* text = TextRepresentation::Create();
    text->SetFileName(Native(path));
    EXPECT_EQ(text->GetTextEncoding(), c.encoding);
    if (c.encoding == TextRepresentation::kEncodingUtf16) {
      // The count is in UTF-16 units, not characters: "a", U+0410 and U+1F600 make four, as the
      // last needs a surrogate pair.
      EXPECT_EQ(std::u16string(text->GetTextW(), text->GetCharCount()), c.utf16);
      EXPECT_EQ(text->GetTextA(), nullptr);
    } else {
      EXPECT_EQ(std::string(text->GetTextA(), text->GetCharCount()), c.ansi);
    }
    // Dropping the text must not lose the file name, as the count asked for next has to come from
    // the file once more.
    text->ReleaseText();
    EXPECT_EQ(text->GetCharCount(), c.encoding == 1 ? c.ansi.size() : c.utf16.size());  // read again
    text->Release();
  }
  // A file that cannot be found is reported through the encoding and a zero count, not by an
  // exception.
  TextRepresentation* missing = TextRepresentation::Create();
  missing->SetFileName(Native(folder.File("none.txt")));
  EXPECT_EQ(missing->GetTextEncoding(), TextRepresentation::kEncodingNone);
  EXPECT_EQ(missing->GetCharCount(), 0u);
  missing->Release();
  // Three units are expected whatever the width of wchar_t: one for "x" and a surrogate pair for
  // the other character. There is no file to read this text back from, so ReleaseText must leave
  // it alone.
  TextRepresentation* given = TextRepresentation::Create(L"x\U0001F600");
  given->ReleaseText();  // a given text stays
  EXPECT_EQ(given->GetCharCount(), 3u);
  given->Release();
}

TEST(ResultTest, SparseAndFullResults) {
  const IndexedResult fresh;
  EXPECT_EQ(fresh.GetIndex(), 0u);
  EXPECT_EQ(fresh.GetValue(), 0.0f);
  EXPECT_EQ(fresh.GetResType(), kResultCandidate);

  SparseResult* sparse = SparseResult::Create();
  std::vector<IndexedResult> five;
  for (uint32_t i = 1; i <= 5; ++i) five.emplace_back(i, 1.0f / static_cast<float>(i));
  sparse->SetResults(five);
  // The sparse result hands back all five entries although one was asked for; the full result
  // further down does cut its list to the number given.
  EXPECT_EQ(sparse->GetBestResults(1).size(), 5u);
  // Without a final entry, the class id reads as 0 instead of failing.
  EXPECT_EQ(sparse->GetFinalClassId(0), 0u);
  // Index 3 already holds 1/3 as a value, so this replaces the entry and makes it final.
  sparse->SetResultItem(3, 0.9f, kResultFinal);
  EXPECT_EQ(sparse->GetFinalClassCount(), 1u);
  EXPECT_EQ(sparse->GetFinalClassId(0), 3u);
  Result* clone = sparse->Clone();
  EXPECT_EQ(clone->GetResult(3), 0.9f);
  // Release returns the references left. Zero here and again for the original shows that the clone
  // is counted on its own.
  EXPECT_EQ(clone->Release(), 0);
  EXPECT_EQ(sparse->Release(), 0);

  FullResult* full = FullResult::Create();
  full->SetResultItem(2, 0.5f, kResultCandidate);
  full->SetResultItem(4, 0.7f, kResultCandidate);
  // Index 9 was never set and lies beyond the highest one used; it reads as value 0 and type
  // kResultNone.
  EXPECT_EQ(full->GetResult(9), 0.0f);
  EXPECT_EQ(full->GetResultType(9), kResultNone);
  const auto best = full->GetBestResults(1);
  ASSERT_EQ(best.size(), 1u);
  EXPECT_EQ(best[0].GetIndex(), 4u);
  full->Release();
}

// Two classes of points around 0 and 10 with 3 and 1 documents: a point
// at 4 is nearer to 0 and gets the posterior of the Gaussian scores.
TEST(BayesClassifierTest, LearnsPriorsAndWritesNormalisedPosteriors) {
  DocumentNode* classes = DocumentNode::Create();
  DocumentNode* a = DocumentNode::Create();
  a->SetClassId(1);
  a->AddRepresentation(Point::Create("Cls_", 0.0, 3));
  DocumentNode* b = DocumentNode::Create();
  b->SetClassId(2);
  b->AddRepresentation(Point::Create("Cls_", 10.0, 1));
  classes->AddChild(a);
  classes->AddChild(b);
  BayesClassifier bayes;
  BayesControl learn;
  learn.SetDoLearn(true);
  learn.SetClassTag("Cls_");
  learn.SetRootClass(classes);
  // What is learned stays in the classifier, so the later classifying runs can use a different
  // control object that names no classes.
  bayes.DoAlgorithm(&learn);
  ASSERT_EQ(bayes.GetLearnedClasses().size(), 2u);
  // The prior is smoothed by adding one per class: (3 + 1) / (3 + 1 + 2) = 4/6 for the first class
  // and 2/6 for the second.
  EXPECT_NEAR(bayes.GetLearnedClasses()[0].logPrior, std::log(4.0 / 6.0), 1e-12);

  // The root is itself a document with a point, and it also has a child. This lets the test tell a
  // run on the root alone from a batch run.
  DocumentNode* docs = DocumentNode::Create();
  docs->AddRepresentation(Point::Create("Doc_", 4.0));
  DocumentNode* second = DocumentNode::Create();
  second->AddRepresentation(Point::Create("Doc_", 9.0));
  docs->AddChild(second);
  BayesControl classify;
  classify.SetDoClassify(true);
  classify.SetDoNormalize(true);
  classify.SetDocumentTag("Doc_");
  classify.SetResultTag(SparseResult::GetDefaultTag());
  classify.SetRootDocument(docs);
  classify.SetDoBatch(false);
  bayes.DoAlgorithm(&classify);
  auto* result = docs->GetRepresentationAs<SparseResult>(SparseResult::GetDefaultTag());
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(second->GetRepresentationNode(SparseResult::GetDefaultTag()), nullptr);  // no batch
  // The squared distances from 4 are 16 and 36, halved and negated to -8 and -18, plus the log
  // priors. That gives about -8.41 and -19.10.
  const double sa = -8.0 + std::log(4.0 / 6.0), sb = -18.0 + std::log(2.0 / 6.0);
  ASSERT_EQ(result->GetResults().size(), 2u);
  EXPECT_EQ(result->GetResults()[0].GetIndex(), 1u);
  // Dividing both likelihoods by their sum reduces to this form, which needs just the difference
  // of the scores. With about -10.69 the posterior is roughly 0.99998.
  EXPECT_NEAR(result->GetResults()[0].GetValue(), 1.0 / (1.0 + std::exp(sb - sa)), 1e-6);
  classify.SetDoBatch(true);
  // With a limit of one, the best class must survive: the point at 9 scores about -40.9 for class
  // 1 and -1.6 for class 2.
  classify.SetMaxResults(1);
  bayes.DoAlgorithm(&classify);
  auto* other = second->GetRepresentationAs<SparseResult>(SparseResult::GetDefaultTag());
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(other->GetResults().size(), 1u);
  EXPECT_EQ(other->GetResults()[0].GetIndex(), 2u);
  docs->Release();
  classes->Release();
}

// Points on a line: the first principal component of the centred dot
// matrix is the line itself, so the coordinates keep the order and the
// spacing of the points (up to the component's scale).
TEST(PcaAnalyzerTest, FirstComponentOrdersPointsOnALine) {
  // The same objects are held twice: as Point for projecting and releasing, and as Representation
  // because that is the type the control takes.
  std::vector<Point*> points;
  std::vector<Representation*> examples;
  for (double x : {-2.0, -1.0, 0.0, 1.0, 2.0}) {
    points.push_back(Point::Create("Doc_", x));
    examples.push_back(points.back());
  }
  PcaAnalyzer pca;
  PcaControl control;
  control.SetDoExamples(true);
  control.SetDoLearn(true);
  control.SetExampleVector(examples);
  // One entry per example, in the same order; 1 marks an example as active.
  control.SetActivityVector(std::vector<int8_t>(examples.size(), 1));
  pca.DoAlgorithm(&control);
  ASSERT_EQ(pca.GetEigenvalues().size(), 1u);  // rank one
  // The points have mean 0, so centring changes nothing and the matrix holds the products of the
  // coordinates. Its single nonzero eigenvalue is the sum of squares, 4 + 1 + 0 + 1 + 4 = 10.
  EXPECT_NEAR(pca.GetEigenvalues()[0], 10.0, 1e-9);
  const double y1 = pca.Project(*points[3])[0];
  const double y2 = pca.Project(*points[4])[0];
  EXPECT_NEAR(y2, 2.0 * y1, 1e-9);
  // An eigenvector's sign is arbitrary, so the absolute value is compared. The ratio above holds
  // for either sign.
  EXPECT_NEAR(std::fabs(y1), 1.0, 1e-9);
  // An inactive example takes no part.
  control.SetActivityVector({1, 1, 1, 1, -1});
  pca.DoAlgorithm(&control);
  EXPECT_EQ(pca.GetActiveExamples().size(), 4u);
  std::stringstream stream;
  ASSERT_TRUE(pca.Save(&stream));
  PcaAnalyzer loaded;
  EXPECT_TRUE(loaded.Load(&stream));
  // Compared without tolerance: saving must keep the doubles exactly.
  EXPECT_EQ(loaded.GetEigenvalues(), pca.GetEigenvalues());
  // Ten bytes are too few for the saved state, and Load must say so by returning false.
  std::stringstream cut(stream.str().substr(0, 10));
  EXPECT_FALSE(loaded.Load(&cut));
  for (Point* p : points) p->Release();
}

TEST(FolderCacheTest, SavesAndLoadsItemsByStringHash) {
  tarn::testing::TempFolder folder;
  FolderCache* cache = FolderCache::Create(Native(folder.path()) + L"\\cache");
  ASSERT_TRUE(cache->Open());
  // The hash is taken from the string, and the paths need not exist. The same string must give the
  // same id, since the id is how an item is found again.
  const uint32_t id = cache->GetStringHash(L"C:\\docs\\a.txt");
  EXPECT_EQ(id, cache->GetStringHash(L"C:\\docs\\a.txt"));
  EXPECT_NE(id, cache->GetStringHash(L"C:\\docs\\b.txt"));
  EXPECT_FALSE(cache->ItemExists(id));
  Point* saved = Point::Create("Doc_", 2.5);
  EXPECT_TRUE(cache->Save(id, saved));
  EXPECT_TRUE(cache->ItemExists(id));
  EXPECT_EQ(cache->GetDocumentCount(), 1);
  // Starts at 0.0, so the 2.5 checked below can have come from nowhere but the cache.
  Point* loaded = Point::Create("Doc_", 0.0);
  EXPECT_TRUE(cache->Load(id, loaded));
  EXPECT_DOUBLE_EQ(loaded->x(), 2.5);
  EXPECT_TRUE(cache->DeleteFiles());
  EXPECT_FALSE(cache->ItemExists(id));
  // Loading an item that has been deleted returns false.
  EXPECT_FALSE(cache->Load(id, loaded));
  saved->Release();
  loaded->Release();
  cache->Release();
}

}  // namespace
}  // namespace Tarn
