// Benchmarks of the quad-gram text classifier: documents classified per
// second on the language task (the committed fortunes subset: a model of
// eight languages, each test text one document) beside libexttextcat's
// textcat_Classify with its shipped fingerprints of the same eight
// languages, and the training of 10 and 100 classes with the memory their
// models take (each class model holds A^3 = 39304 doubles).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "tarn/DocumentNode.h"
#include "tarn/QuadRepresentations.h"
#include "tarn/RepFactory.h"
#include "tarn/Result.h"
#include "tarn/TextClassifier.h"
#include "tarn/TextRepresentation.h"
#include "tarn/platform/Text.h"

#ifdef TARN_BENCH_EXTTEXTCAT
extern "C" {
#include <libexttextcat/textcat.h>
}
#endif

namespace {

namespace fs = std::filesystem;
using namespace Tarn;

// Reads the sample texts from disk, builds document trees of them and times either classification
// or training. TrainingTree hangs the training texts under one node per class, and TestTexts pools
// the test texts of all languages. The classification benchmark trains once before its timed loop
// and then cycles through the test texts, while the training benchmark keeps one tree and trains a
// new classifier in each iteration. The order of this list fixes the class numbers: with eight
// classes "br" is class 1 and "ru" class 8.
const char* const kLanguages[] = {"br", "cs", "de", "en", "es", "it", "pl", "ru"};

std::string ReadUtf8(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Drops a UTF-8 byte order mark, so that it does not become part of the text. compare stops at
  // the end of the string, so a text of fewer than three bytes, or an empty one, is left as it is.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return bytes;
}

std::vector<std::string> Texts(const std::string& part, const char* language) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(fs::path(TARN_FORTUNES_SAMPLES) / part / language)) {
    files.push_back(entry.path());
  }
  // directory_iterator gives its entries in no specified order; sorting keeps the order of the
  // documents the same from run to run.
  std::sort(files.begin(), files.end());
  std::vector<std::string> texts;
  for (const auto& file : files) texts.push_back(ReadUtf8(file));
  return texts;
}

// A tree of `classes` classes; class i takes the training texts of
// language i mod 8, each with the class number added, so no two classes
// are the same.
DocumentNode* TrainingTree(size_t classes) {
  DocumentNode* root = DocumentNode::Create();
  for (size_t i = 0; i < classes; ++i) {
    DocumentNode* cls = DocumentNode::Create();
    // Class numbers start at 1, and each document below carries the number of its class node.
    cls->SetClassId(static_cast<uint32_t>(i + 1));
    root->AddChild(cls);
    for (const std::string& text : Texts("train", kLanguages[i % 8])) {
      DocumentNode* document = DocumentNode::Create();
      document->SetClassId(static_cast<uint32_t>(i + 1));
      // Classes 2 and 10 (i = 1 and i = 9) both take the "cs" texts; the endings " k1" and " k9"
      // tell them apart.
      document->AddRepresentation(
          TextRepresentation::Create(tarn::platform::FromUtf8(text) + L" k" + std::to_wstring(i)));
      cls->AddChild(document);
    }
  }
  return root;
}

std::vector<std::string> TestTexts() {
  std::vector<std::string> all;
  for (const char* language : kLanguages) {
    // The temporary vector lives until the loop ends, so its strings can be moved out instead of
    // copied.
    for (std::string& text : Texts("test", language)) all.push_back(std::move(text));
  }
  return all;
}

void BM_Classify_Ours(benchmark::State& state) {
  DocumentNode* tree = TrainingTree(8);
  TextClassifier* classifier = TextClassifier::Create();
  classifier->Train(tree, nullptr);
  std::vector<std::wstring> texts;
  // Files are read and converted to wide strings before the loop, so neither is part of the
  // measured time.
  for (const std::string& text : TestTexts()) texts.push_back(tarn::platform::FromUtf8(text));
  size_t next = 0;
  for (auto _ : state) {
    DocumentNode* node = DocumentNode::Create();
    // next runs on over the iterations and wraps at the number of texts, which must not be zero.
    node->AddRepresentation(TextRepresentation::Create(texts[next++ % texts.size()]));
    classifier->Classify(node, nullptr, false);
    benchmark::DoNotOptimize(node->GetRepresentationNode(SparseResult::GetDefaultTag()));
    node->Release();
  }
  // One iteration classifies one document, so items per second are documents per second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  classifier->Release();
  tree->Release();
}
BENCHMARK(BM_Classify_Ours);

#ifdef TARN_BENCH_EXTTEXTCAT
void BM_Classify_Textcat(benchmark::State& state) {
  const fs::path conf = fs::temp_directory_path() / "tarn_bench_fpdb.conf";
  {
    // The enclosing block ends the stream's life, which writes out and closes the file before
    // special_textcat_Init reads it.
    std::ofstream out(conf);
    for (const char* language : kLanguages) {
      // Each line pairs a fingerprint file with the name to report, such as "cs.lm cs--utf8". The
      // one exception is "br", which takes the file pt.lm.
      out << (std::string(language) == "br" ? "pt" : language) << ".lm " << language << "--utf8\n";
    }
  }
  void* handle = special_textcat_Init(conf.c_str(), "/usr/share/libexttextcat/");
  if (handle == nullptr) {
    state.SkipWithError("libexttextcat fingerprints not found");
    return;
  }
  const std::vector<std::string> texts = TestTexts();
  size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % texts.size()];
    benchmark::DoNotOptimize(textcat_Classify(handle, text.data(), text.size()));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  textcat_Done(handle);
  fs::remove(conf);
}
BENCHMARK(BM_Classify_Textcat);
#endif

// The figure is the highest resident size of the whole process so far, in kilobytes on Linux. It
// includes the texts and the tree, and it does not fall when a classifier is released.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Train(benchmark::State& state) {
  const size_t classes = static_cast<size_t>(state.range(0));
  DocumentNode* tree = TrainingTree(classes);
  size_t modelBytes = 0;
  for (auto _ : state) {
    TextClassifier* classifier = TextClassifier::Create();
    classifier->Train(tree, nullptr);
    // Starts again at zero, so the counter shows the size of one trained classifier and not the
    // sum over the iterations.
    modelBytes = 0;
    auto* walk = PreOrderTraverser<QuadClassRep>::Create(classifier->GetQuadClassRep());
    while (QuadClassRep* model = walk->Next()) {
      // A vector of 39304 doubles adds 314432 bytes, about 0.3 MB in the counter. Map entries are
      // counted at a flat 48 bytes, so the total is an estimate.
      modelBytes += model->GetLogRepresentation().size() * sizeof(double) +
                    (model->GetFrequency2Map().size() + model->GetFrequency3Map().size()) * 48;
    }
    walk->Release();
    classifier->Release();
  }
  state.counters["model_MB"] = static_cast<double>(modelBytes) / (1 << 20);
  state.counters["peak_RSS_MB"] = static_cast<double>(PeakKilobytes()) / 1024.0;
  tree->Release();
}
BENCHMARK(BM_Train)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

TARN_BENCH_MAIN({})
