// The representation pass and the class-model tree over document trees.
#include <gtest/gtest.h>

#include <fstream>

#include "TestDocuments.h"
#include "tarn/CallBack.h"
#include "tarn/FolderCache.h"
#include "tarn/QuadTransformer.h"
#include "tarn/RepFactory.h"
#include "tarn/platform/Path.h"
#include "tarn/testing/TempFolder.h"

namespace Tarn {
namespace {

using testing::AddDocument;

// Gives null if the child is not a class model. The pointer is borrowed from the parent.
QuadClassRep* Model(QuadClassRep* parent, size_t i) { return dynamic_cast<QuadClassRep*>(parent->GetChildren()[i]); }

// Class ids double as labels here, so the collected ids show the visiting order directly.
TEST(PreOrderTraverserTest, NodesBeforeChildrenInStoredOrder) {
  DocumentNode* root = AddDocument(nullptr, 0, L"");
  DocumentNode* a = AddDocument(root, 1, L"");
  AddDocument(a, 2, L"");
  AddDocument(a, 3, L"");
  AddDocument(root, 4, L"");
  std::vector<uint32_t> order;
  auto* walk = PreOrderTraverser<DocumentNode>::Create(root);
  while (DocumentNode* node = walk->Next()) order.push_back(node->GetClassId());
  EXPECT_TRUE(walk->Done());
  walk->Release();
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 3, 4}));
  // A walk over a null root starts out finished, so callers need no test of their own.
  auto* none = PreOrderTraverser<DocumentNode>::Create(nullptr);
  EXPECT_TRUE(none->Done());
  EXPECT_EQ(none->Next(), nullptr);
  none->Release();
  root->Release();
}

// Root (class 0) with a document, class 1 with two documents and, under
// its documents' node, class 2; a second node of class 1 elsewhere shares
// the model of class 1.
TEST(RepFactoryTest, ClassModelsMirrorTheClassIds) {
  DocumentNode* root = AddDocument(nullptr, 0, L"");
  AddDocument(root, 0, L"zero text");
  DocumentNode* one = AddDocument(root, 1, L"");
  AddDocument(one, 1, L"first text");
  DocumentNode* doc = AddDocument(one, 1, L"second text");
  AddDocument(doc, 2, L"nested class text");
  AddDocument(root, 1, L"third of class one");
  QuadTransformer transformer;
  uint32_t a = transformer.GetAlphabetSize();
  CallBack progress;
  RepFactory factory(root, &transformer, nullptr);
  factory.SetMakeClasses(true);
  factory.SetAlphabetSize(&a);
  factory.SetProgress(&progress);
  auto* models = dynamic_cast<QuadClassRep*>(factory.CreateNode());
  ASSERT_NE(models, nullptr);
  // Seven nodes are built but only five carry text, and only those count as progress steps.
  EXPECT_EQ(progress.GetMaximum(), 5u);
  EXPECT_EQ(progress.GetCurrent(), 5u);
  EXPECT_EQ(models->GetClassId(), 0u);
  EXPECT_EQ(models->GetDocumentCount(), 1u);
  ASSERT_EQ(models->ChildCount(), 1u);
  QuadClassRep* modelOne = Model(models, 0);
  EXPECT_EQ(modelOne->GetClassId(), 1u);
  // The first, second and third texts all have class 1. The third sits directly under the root,
  // yet it is counted in the same model instead of making a second one.
  EXPECT_EQ(modelOne->GetDocumentCount(), 3u);
  ASSERT_EQ(modelOne->ChildCount(), 1u);
  // Class 2 was found below a class 1 document, so its model hangs under the model of class 1.
  EXPECT_EQ(Model(modelOne, 0)->GetClassId(), 2u);
  EXPECT_EQ(Model(modelOne, 0)->GetDocumentCount(), 1u);
  EXPECT_EQ(Model(modelOne, 0)->GetAlphabetSize(), 34u);
  // The pass leaves the representations on the document nodes, where later scoring looks for them.
  EXPECT_NE(doc->GetRepresentationNode(QuadIntRep::GetDefaultTag()), nullptr);
  models->Release();
  root->Release();
}

TEST(RepFactoryTest, WithoutBatchOnlyTheSourceAndExistingRepresentationsStay) {
  DocumentNode* root = AddDocument(nullptr, 0, L"root text");
  DocumentNode* child = AddDocument(root, 0, L"child text");
  // A made-up histogram that the child's text would not produce. The node takes over its
  // reference, so the pointer is only compared later.
  QuadIntRep* given = QuadIntRep::Create();
  std::vector<QuadRepVal> one{{7, 1}};
  given->SetRepresentation(one);
  child->AddRepresentation(given);
  QuadTransformer transformer;
  CallBack progress;
  RepFactory single(root, &transformer, nullptr);
  single.SetBatch(false);
  single.SetProgress(&progress);
  // Without SetMakeClasses there is no model tree to return, and the work shows only on the nodes.
  EXPECT_EQ(single.CreateNode(), nullptr);
  // With batch off the pass stops at the source node, so the child is not counted.
  EXPECT_EQ(progress.GetMaximum(), 1u);
  EXPECT_NE(root->GetRepresentationNode(QuadIntRep::GetDefaultTag()), nullptr);
  RepFactory all(root, &transformer, nullptr);
  all.CreateNode();
  // The same pointer proves that an existing representation is kept and not replaced by a
  // transformed one.
  EXPECT_EQ(child->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag()), given);  // not transformed
  root->Release();
}

TEST(RepFactoryTest, CancelThroughTheProgressCallback) {
  DocumentNode* root = AddDocument(nullptr, 0, L"some text");
  QuadTransformer transformer;
  CallBack progress;
  // The request is set before the pass starts, so the first progress report already has to end it.
  progress.SetCancel(true);
  RepFactory factory(root, &transformer, nullptr);
  factory.SetProgress(&progress);
  try {
    factory.CreateNode();
    ADD_FAILURE();
  } catch (const UserCanceledException& e) {
    EXPECT_EQ(e.GetErrorId(), 20);
  }
  root->Release();
}

// The cache key is the hash of the text's file name: a second pass reads
// the stored representation, not the file (which has changed meanwhile).
TEST(RepFactoryTest, CachedRepresentationsAreReadBack) {
  tarn::testing::TempFolder folder;
  const auto file = folder.File("doc.txt");
  std::ofstream(file) << "first version";
  const std::wstring fileName = tarn::platform::FromNativePath(file.string());
  FolderCache* cache = FolderCache::Create(tarn::platform::FromNativePath(folder.File("cache").string()));
  QuadTransformer transformer;
  QuadIntRep* reps[2] = {};
  DocumentNode* nodes[2] = {};
  for (int pass = 0; pass < 2; ++pass) {
    nodes[pass] = DocumentNode::Create();
    TextRepresentation* text = TextRepresentation::Create();
    // Only the name is set, so the text has to come from the file or its representation from the
    // cache.
    text->SetFileName(fileName);
    nodes[pass]->AddRepresentation(text);
    RepFactory factory(nodes[pass], &transformer, cache);
    factory.CreateNode();
    // Borrowed from the node, so both nodes stay alive until the comparison is done.
    reps[pass] = nodes[pass]->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag());
    ASSERT_NE(reps[pass], nullptr);
    EXPECT_TRUE(cache->ItemExists(cache->GetStringHash(fileName)));
    // The temporary stream closes at the end of the statement, so the new content is on disk
    // before the second pass.
    std::ofstream(file) << "another text altogether";
  }
  // Had the second pass read the changed file, its quad-grams would differ from the first.
  EXPECT_TRUE(reps[1]->IsIdentical(*reps[0]));
  // Texts held as strings are never cached under one shared key.
  DocumentNode* a = AddDocument(nullptr, 0, L"alpha beta");
  DocumentNode* b = AddDocument(nullptr, 0, L"gamma delta");
  RepFactory(a, &transformer, cache).CreateNode();
  RepFactory(b, &transformer, cache).CreateNode();
  EXPECT_FALSE(a->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag())
                   ->IsIdentical(*b->GetRepresentationAs<QuadIntRep>(QuadIntRep::GetDefaultTag())));
  // The one entry belongs to the file. Neither string text was stored, since without a file name
  // they would have met under one key.
  EXPECT_EQ(cache->GetDocumentCount(), 1);
  a->Release();
  b->Release();
  nodes[0]->Release();
  nodes[1]->Release();
  cache->Release();
}

}  // namespace
}  // namespace Tarn
