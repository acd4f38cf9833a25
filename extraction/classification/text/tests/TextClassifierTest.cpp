// The text classifier: training, classifying, retraining, its stream,
// copies and the library registration.
#include <gtest/gtest.h>

#include <sstream>

#include "TestDocuments.h"
#include "tarn/ClassifierFactories.h"
#include "tarn/Exceptions.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/Result.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextFileRepFactory.h"
#include "tarn/TextLibrary.h"

namespace Tarn {
namespace {

using testing::AddDocument;

// Three texts per class; the document count of 4 expected after retraining with one more English
// text rests on this number.
const wchar_t* const kEnglish[] = {L"the weather is nice and the sun is shining today",
                                   L"where is the nearest station for the train to london",
                                   L"she said that they would come back in the evening"};
// Umlauts are written as two letters, here and in the German sentences to be classified, so both
// sides yield the same words.
const wchar_t* const kGerman[] = {L"das wetter ist heute schoen und die sonne scheint",
                                  L"wo ist der naechste bahnhof fuer den zug nach berlin",
                                  L"sie sagte dass sie am abend wieder zurueck kommen"};

// Class 1 English, class 2 German, below a root of class 0.
DocumentNode* TrainingTree() {
  DocumentNode* root = AddDocument(nullptr, 0, L"");
  DocumentNode* english = AddDocument(root, 1, L"");
  DocumentNode* german = AddDocument(root, 2, L"");
  // The texts hang on the leaves, which repeat the class of their parent; the class nodes have an
  // empty text and therefore no text representation.
  for (const wchar_t* text : kEnglish) AddDocument(english, 1, text);
  for (const wchar_t* text : kGerman) AddDocument(german, 2, text);
  return root;
}

// Returns 0 when there is no result or an empty one. The training texts use classes from 1 up, so
// a failed classification cannot pass for a right answer.
uint32_t BestClass(Classifier* classifier, const std::wstring& text) {
  DocumentNode* node = AddDocument(nullptr, 0, text);
  classifier->Classify(node, nullptr, false);
  auto* result = node->GetRepresentationAs<SparseResult>(classifier->GetClsResultRepTag());
  // Results are ordered best first, so the first entry is the winner. Its index is copied out
  // before the node, which owns the result, is released.
  const uint32_t best = result != nullptr && !result->GetResults().empty() ? result->GetResults()[0].GetIndex() : 0;
  node->Release();
  return best;
}

TEST(TextClassifierTest, TrainsAndClassifiesByLanguage) {
  TextClassifier* classifier = TextClassifier::Create();
  EXPECT_EQ(classifier->GetClsResultRepTag().id, SparseResult::GetDefaultTag().id);
  DocumentNode* tree = TrainingTree();
  classifier->Train(tree, nullptr);
  QuadClassRep* model = classifier->GetQuadClassRep();
  ASSERT_NE(model, nullptr);
  for (QuadClassRep* m : {dynamic_cast<QuadClassRep*>(model->GetChildren()[0]),
                          dynamic_cast<QuadClassRep*>(model->GetChildren()[1])}) {
    // Energies are negative, the minimum being the one further from zero. The retraining test
    // builds its cases on this order.
    EXPECT_LT(m->GetMinimumEnergy(), m->GetMaximumEnergy());
    EXPECT_LT(m->GetMaximumEnergy(), 0.0);
  }
  // Neither sentence occurs in the training texts as it stands; they share words with them, so a
  // correct answer needs more than finding an identical text.
  EXPECT_EQ(BestClass(classifier, L"the train is in the station this evening"), 1u);
  EXPECT_EQ(BestClass(classifier, L"der zug ist am abend im bahnhof"), 2u);
  // Posteriors, best first, summing to 1.
  DocumentNode* node = AddDocument(nullptr, 0, L"the sun is nice");
  classifier->Classify(node, nullptr, true);
  auto* result = node->GetRepresentationAs<SparseResult>(SparseResult::GetDefaultTag());
  ASSERT_NE(result, nullptr);
  ASSERT_EQ(result->GetResults().size(), 2u);
  EXPECT_NEAR(result->GetResults()[0].GetValue() + result->GetResults()[1].GetValue(), 1.0, 1e-6);
  EXPECT_GE(result->GetResults()[0].GetValue(), result->GetResults()[1].GetValue());
  node->Release();
  tree->Release();
  classifier->Release();
}

// An untrained classifier still writes a stream that can be read: Save answers false because there
// is no model, yet Load accepts the bytes, answers true and leaves the model null.
TEST(TextClassifierTest, StreamOfUntrainedAndTrainedClassifiers) {
  TextClassifier* untrained = TextClassifier::Create();
  std::stringstream empty;
  EXPECT_FALSE(untrained->Save(&empty));
  // The version 1 in four bytes, least significant first, and one zero byte after it. The length 5
  // is given because the literal contains zero bytes, at which the string would otherwise end.
  EXPECT_EQ(empty.str(), std::string("\x01\x00\x00\x00\x00", 5));
  EXPECT_TRUE(untrained->Load(&empty));
  EXPECT_EQ(untrained->GetQuadClassRep(), nullptr);

  TextClassifier* trained = TextClassifier::Create();
  DocumentNode* tree = TrainingTree();
  trained->Train(tree, nullptr);
  std::stringstream stream;
  ASSERT_TRUE(trained->Save(&stream));
  // Loads into the object that has already read the empty stream, so a classifier can go from no
  // model to a trained one.
  ASSERT_TRUE(untrained->Load(&stream));
  EXPECT_EQ(BestClass(untrained, L"where is the train"), 1u);
  EXPECT_EQ(BestClass(untrained, L"wo ist der zug"), 2u);

  std::string bytes = stream.str();
  // Byte 0 is the low byte of the version, so this turns version 1 into 2 and leaves the rest of
  // the stream intact. The refusal can then come from nothing but the version.
  bytes[0] = 2;
  std::istringstream version(bytes);
  try {
    untrained->Load(&version);
    ADD_FAILURE();
  } catch (const BaseException& e) {
    EXPECT_EQ(e.GetErrorId(), 18);
  }
  // A null stream throws, whereas the missing model above was reported by the return value.
  EXPECT_THROW(untrained->Save(nullptr), BaseException);
  tree->Release();
  trained->Release();
  untrained->Release();
}

// A copy shares the model and the transformer; both may go in any order.
TEST(TextClassifierTest, CopiesShareTheModelSafely) {
  TextClassifier* original = TextClassifier::Create();
  DocumentNode* tree = TrainingTree();
  original->Train(tree, nullptr);
  auto* copy = new TextClassifier(*original);
  EXPECT_EQ(copy->GetQuadClassRep(), original->GetQuadClassRep());
  // The original goes first, so the classification that follows runs on what the copy still holds
  // of the shared model.
  original->Release();
  EXPECT_EQ(BestClass(copy, L"the evening train"), 1u);
  delete copy;
  tree->Release();
}

// Sets an energy range by hand, retrains with one document and looks at which ends survive. An end
// is replaced when the new energy lies outside it; otherwise the old value has to stay exactly as
// it was.
TEST(TextClassifierTest, RetrainKeepsTheWiderEnergyRange) {
  struct Case {
    double oldMinimum, oldMaximum;
    bool keepsMinimum, keepsMaximum;
  };
  // The first range is so wide that the new energy falls inside and both ends stay. The second is
  // turned round: an energy such as -5 is below -0.01 and above -50, so both ends move. The third,
  // 0 and 0, stands for a class without a range so far.
  const Case cases[] = {{-50.0, -0.01, true, true}, {-0.01, -50.0, false, false}, {0.0, 0.0, false, false}};
  for (const Case& c : cases) {
    TextClassifier* classifier = TextClassifier::Create();
    DocumentNode* tree = TrainingTree();
    classifier->Train(tree, nullptr);
    // Taken before the retraining and read after it, so the test also relies on Retrain changing
    // the class's model in place and not replacing it.
    auto* english = dynamic_cast<QuadClassRep*>(classifier->GetQuadClassRep()->GetChildren()[0]);
    english->SetMinimumEnergy(c.oldMinimum);
    english->SetMaximumEnergy(c.oldMaximum);
    DocumentNode* more = AddDocument(nullptr, 1, L"one more english sentence for the model");
    classifier->Retrain(more, nullptr, nullptr, true);
    if (c.keepsMinimum) {
      EXPECT_EQ(english->GetMinimumEnergy(), c.oldMinimum);
    }
    if (c.keepsMaximum) {
      EXPECT_EQ(english->GetMaximumEnergy(), c.oldMaximum);
    }
    // Selects the third case alone. Half of a negative minimum lies nearer to zero, for example -4
    // for -8, so the maximum still ends up above the minimum.
    if (!c.keepsMinimum && c.oldMaximum == 0.0) {
      // One new document: equal energies, no maximum before: half the minimum.
      EXPECT_DOUBLE_EQ(english->GetMaximumEnergy(), english->GetMinimumEnergy() * 0.5);
    } else if (!c.keepsMaximum) {
      EXPECT_NE(english->GetMaximumEnergy(), c.oldMaximum);
    }
    // Three training texts and the new one.
    EXPECT_EQ(english->GetDocumentCount(), 4u);
    // A new class gets its own model.
    DocumentNode* french = AddDocument(nullptr, 3, L"le train arrive a la gare ce soir");
    // Class 3 is not in the model yet, so Retrain adds a third child instead of changing an
    // existing one.
    classifier->Retrain(french, nullptr, nullptr, true);
    EXPECT_EQ(classifier->GetQuadClassRep()->ChildCount(), 3u);
    EXPECT_EQ(BestClass(classifier, L"le train de ce soir"), 3u);
    french->Release();
    more->Release();
    tree->Release();
    classifier->Release();
  }
}

TEST(TextLibraryTest, RegistersAndRemovesBothFactories) {
  auto& classifiers = ClsFactoryPlatform::GetFactoryPlatform();
  auto& representations = ExternalRepFactoryPlatform::GetFactoryPlatform();
  InitTextLibrary();
  InitTextLibrary();  // a second registration is refused
  // Still 1 after two calls. The exact counts here and at the end need a platform that holds no
  // other classifier factories when the test starts.
  EXPECT_EQ(classifiers.GetFactoryCount(), 1u);
  ClassifierFactory* factory = classifiers.GetFactoryByName(L"TextClassifier");
  ASSERT_NE(factory, nullptr);
  Classifier* classifier = factory->CreateClassifier();
  EXPECT_EQ(classifier->GetClassifierName(), L"TextClassifier");
  EXPECT_EQ(classifier->GetDefaultInternalRepTag().id, MakeRepTag("Iqad").id);
  classifier->Release();
  ExternalRepFactory* text = representations.GetFactoryByName("Text");
  ASSERT_NE(text, nullptr);
  Node* rep = text->CreateRepresentation(L"C:\\doc.txt", nullptr);
  ASSERT_NE(dynamic_cast<TextRepresentation*>(rep), nullptr);
  EXPECT_EQ(dynamic_cast<TextRepresentation*>(rep)->GetFileName(), L"C:\\doc.txt");
  rep->Release();
  // The platform outlives the test, so the factories have to be taken out again; otherwise the
  // next test to count them would find them there.
  DeinitTextLibrary();
  EXPECT_EQ(classifiers.GetFactoryCount(), 0u);
  EXPECT_EQ(representations.GetFactoryCount(), 0u);
  // Asking an empty platform for an index gives null and does not throw.
  EXPECT_EQ(classifiers.GetFactory(0), nullptr);
}

}  // namespace
}  // namespace Tarn
