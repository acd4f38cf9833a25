// The small base classes: iterator defaults, the list iterator, the progress
// callback, rectangles, representations, node reference counts and
// features, and the string hash.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>

#include "tarn/Algorithm.h"
#include "tarn/CallBack.h"
#include "tarn/ColRect.h"
#include "tarn/Iterator.h"
#include "tarn/ListIterator.h"
#include "tarn/Node.h"
#include "tarn/Representation.h"
#include "tarn/StringHash.h"
#include "tarn/XmlNode.h"

namespace Tarn {
namespace {

// Exercises small building blocks in isolation, mostly checking what a freshly made object answers
// and what its copies keep. Heap objects here come with a reference and are given back through
// Release, while callbacks, rectangles and hashers live on the stack. Two local helpers make
// hidden behaviour visible: a node that counts destructions and a visitor that records names in
// the order visited.
TEST(IteratorTest, DefaultIteratorIsEmpty) {
  Iterator* iterator = new Iterator();
  iterator->Start();
  EXPECT_TRUE(iterator->Done());
  EXPECT_EQ(iterator->Current(), nullptr);
  iterator->Next();
  EXPECT_TRUE(iterator->Done());
  iterator->Release();
}

TEST(ListIteratorTest, EmptyListIsDoneAtOnceAndAfterStart) {
  std::list<XmlNode*> empty;
  ListIterator* iterator = ListIterator::Create(empty);
  ASSERT_NE(iterator, nullptr);
  // Done must already hold before the first Start, so a loop that forgets to call it still ends on
  // an empty list.
  EXPECT_TRUE(iterator->Done());
  iterator->Start();
  EXPECT_TRUE(iterator->Done());
  iterator->Release();
}

TEST(ListIteratorTest, WalksTheChildrenInOrderAndRestarts) {
  XmlNode* parent = XmlNode::Create(L"Parent");
  XmlNode* first = parent->AddChild(XmlNode::Create(L"A"));
  XmlNode* second = parent->AddChild(XmlNode::Create(L"B"));
  Iterator* iterator = parent->CreateIterator();
  // The second pass begins with the iterator at its end, so it succeeds only if Start really
  // rewinds to the first child.
  for (int pass = 0; pass < 2; ++pass) {
    iterator->Start();
    ASSERT_FALSE(iterator->Done());
    EXPECT_EQ(iterator->Current(), first);
    iterator->Next();
    EXPECT_EQ(iterator->Current(), second);
    iterator->Next();
    EXPECT_TRUE(iterator->Done());
  }
  // The iterator is released before the parent whose children it walks.
  iterator->Release();
  parent->Release();
}

TEST(CallBackTest, NewCallBackIsAtRestAndSettersReportTheCancelRequest) {
  CallBack callback;
  EXPECT_FALSE(callback.GetCancel());
  EXPECT_EQ(callback.GetCurrent(), 0u);
  EXPECT_EQ(callback.GetMaximum(), 0u);
  EXPECT_TRUE(callback.GetStatus().empty());

  // Starts as true so that the false expected below proves that SetCurrent wrote the flag.
  bool cancel = true;
  callback.SetMaximum(10);
  callback.SetCurrent(3, &cancel);
  EXPECT_FALSE(cancel);
  // A null flag means the caller does not want the cancel state; the count still moves from 3 to
  // 5.
  callback.Increment(2, nullptr);
  callback.SetStatus(L"reading", nullptr);
  EXPECT_EQ(callback.GetCurrent(), 5u);
  EXPECT_EQ(callback.GetMaximum(), 10u);
  EXPECT_EQ(callback.GetStatus(), L"reading");

  callback.SetCancel(true);
  // A pending cancel does not stop the counting: the value goes from 5 to 6 while the flag reports
  // the request.
  callback.Increment(1, &cancel);
  EXPECT_TRUE(cancel);

  const CallBack copy(callback);
  CallBack assigned;
  assigned = callback;
  // The loop variable is taken by value, so both objects are copied again before they are checked.
  for (CallBack other : {copy, assigned}) {
    EXPECT_TRUE(other.GetCancel());
    EXPECT_EQ(other.GetCurrent(), 6u);
    EXPECT_EQ(other.GetMaximum(), 10u);
    EXPECT_EQ(other.GetStatus(), L"reading");
  }
}

TEST(CColRectTest, NewRectangleIsUnsetAndCopiesKeepValues) {
  const CColRect unset;
  EXPECT_EQ(unset.left, -1);
  EXPECT_EQ(unset.top, -1);
  EXPECT_EQ(unset.right, -1);
  EXPECT_EQ(unset.bottom, -1);
  // The arguments are left, top, right and bottom, so checking left 1 and bottom 4 covers both
  // ends of the order.
  const CColRect set(1, 2, 3, 4);
  CColRect assigned;
  assigned = set;
  EXPECT_EQ(assigned.left, 1);
  EXPECT_EQ(assigned.bottom, 4);
}

TEST(RepresentationTest, DefaultsDescribeAnInvalidVector) {
  // The subclass overrides nothing, so each call below reaches the base class default.
  class Plain : public Representation {};
  Plain a, b;
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.dot(b), 0.0);
  EXPECT_EQ(a.dist(b), 0.0);
  EXPECT_EQ(a.GetMinimum(), 1.0);
  EXPECT_EQ(a.GetMaximum(), 1.0);
  EXPECT_FALSE(a.Save(nullptr));
  EXPECT_FALSE(a.Load(nullptr));
  EXPECT_EQ(a.GetTagId(), Representation::GetDefaultTag().id);
  a.SetTagId(77);
  Plain copy(a);
  EXPECT_EQ(copy.GetTagId(), 77);
}

TEST(AlgorithmTest, DefaultsReportNothingDone) {
  Algorithm algorithm;
  // The default must accept null and simply return.
  algorithm.DoAlgorithm(nullptr);
  EXPECT_EQ(algorithm.CreateController(), nullptr);
  EXPECT_FALSE(algorithm.Save(nullptr));
  EXPECT_FALSE(algorithm.Load(nullptr));
}

// A node that records its destruction.
class ProbeNode : public Node {
 public:
  static ProbeNode* Create(int* destroyed) {
    // A node starts with a count of zero, so Create adds the caller's reference. The private
    // constructor and destructor keep tests from making a node without it or placing one on the
    // stack.
    auto* node = new ProbeNode(destroyed);
    node->AddRefCount();
    return node;
  }

 private:
  explicit ProbeNode(int* destroyed) : m_destroyed(destroyed) {}
  // Writes through the pointer given to Create, so the counter must outlive the node.
  ~ProbeNode() override { ++*m_destroyed; }
  int* m_destroyed;
};

TEST(NodeTest, ReleaseDeletesAtZeroAndFeaturesBelongToTheNode) {
  int destroyed = 0;
  ProbeNode* node = ProbeNode::Create(&destroyed);
  ProbeNode* feature = ProbeNode::Create(&destroyed);
  ProbeNode* kept = ProbeNode::Create(&destroyed);
  EXPECT_EQ(node->GetComposite(), nullptr);
  // AddFeature takes over the reference from Create: the test never releases this feature itself,
  // yet it is destroyed along with the node.
  node->AddFeature(feature);
  node->AddFeature(kept);
  EXPECT_EQ(node->FeatureCount(), 2u);
  // The feature added last is the one returned and removed first.
  EXPECT_EQ(node->GetFeature(), kept);
  EXPECT_EQ(node->RemoveFeature(), kept);  // the caller now holds its reference
  EXPECT_EQ(node->FeatureCount(), 1u);

  EXPECT_EQ(node->AddRefCount(), 2);
  EXPECT_EQ(node->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(node->Release(), 0);
  EXPECT_EQ(destroyed, 2);  // the node and its remaining feature
  // Removed before the node died, this feature survived it and needs its own release.
  kept->Release();
  EXPECT_EQ(destroyed, 3);
}

TEST(NodeTest, CompositeVisitsItselfThenItsChildren) {
  class Recorder : public Visitor {
   public:
    // The cast holds because the visited tree consists of XmlNode objects only.
    void DoVisit(Node* node) override { names.push_back(static_cast<XmlNode*>(node)->GetName()); }
    std::vector<std::wstring> names;
  };
  XmlNode* root = XmlNode::Create(L"root");
  XmlNode* a = root->AddChild(XmlNode::Create(L"a"));
  a->AddChild(XmlNode::Create(L"a1"));
  root->AddChild(XmlNode::Create(L"b"));
  EXPECT_EQ(root->GetComposite(), root);
  Recorder recorder;
  root->Visit(&recorder);
  // The walk goes depth first: a1, the child of a, comes before b, the sibling of a.
  EXPECT_EQ(recorder.names, (std::vector<std::wstring>{L"root", L"a", L"a1", L"b"}));
  root->Release();
}

TEST(StringHashTest, StableAndSpread) {
  stringhash hasher;
  stringhash other;
  EXPECT_EQ(hasher.GetStringHash("invoice.txt"), other.GetStringHash("invoice.txt"));
  EXPECT_EQ(hasher.GetStringHashW(L"invoice.txt"), other.GetStringHashW(L"invoice.txt"));
  // The same letters in another order must hash differently, which a plain sum of characters would
  // not achieve.
  EXPECT_NE(hasher.GetStringHash("ab"), hasher.GetStringHash("ba"));
  // A set drops duplicates, so a size of 1000 means that no two of the names doc0 to doc999 share
  // a hash.
  std::set<uint32_t> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(hasher.GetStringHashW(L"doc" + std::to_wstring(i)));
  EXPECT_EQ(seen.size(), 1000u);
  stringhash copy;
  copy = hasher;
  EXPECT_EQ(copy.GetStringHash(std::string("x")), hasher.GetStringHash(std::string("x")));
}

}  // namespace
}  // namespace Tarn
