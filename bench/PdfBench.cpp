// TarnPDFDoc against poppler's own tools run as programs on the same file:
// all words of a range of pages (pdftotext -bbox) and pages rendered at
// 300 dpi (pdftoppm -r 300, raw PPM output so that no compression is
// timed). The file: the first 100 pages of LaTeX's source2e.pdf when
// texlive-latex-base-doc is installed, otherwise the cups-filters test page.
// The times are processor times (user and system) of the work: of this
// process for TarnPDFDoc, of the child process for the tools, so that the
// two compare on a machine that is busy with other work too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchRatios.h"
#include "tarn/Image.h"
#include "tarn/PDFDocument.h"
#include "tarn/PDFWord.h"
#include "tarn/platform/Text.h"

namespace {

struct Subject {
  std::string file;
  int wordPages;
  int renderPages;
};

const Subject& TheSubject() {
  static const Subject subject = [] {
    const std::string source2e = "/usr/share/doc/texlive-doc/latex/base/source2e.pdf";
    if (std::filesystem::exists(source2e)) return Subject{source2e, 100, 3};
    return Subject{"/usr/share/cups/data/default-testpage.pdf", 1, 1};
  }();
  return subject;
}

Tarn::PDFDocument* Document() {
  static Tarn::PDFDocument* document = [] {
    Tarn::PDFDocument* d = Tarn::PDFDocument::Create();
    d->LoadPDFDoc(tarn::platform::FromUtf8(TheSubject().file));
    return d;
  }();
  return document;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

void Words_Ours(benchmark::State& state) {
  Tarn::PDFDocument* document = Document();
  size_t count = 0;
  for (auto _ : state) {
    const double start = pageprep_bench::SelfCpuSeconds();
    count = 0;
    for (int page = 0; page < TheSubject().wordPages; ++page) {
      std::vector<Tarn::PDFWord*> words;
      document->ExtractText(page, L"", words);
      count += words.size();
      for (Tarn::PDFWord* word : words) word->Release();
    }
    state.SetIterationTime(pageprep_bench::SelfCpuSeconds() - start);
  }
  state.counters["words"] = double(count);
  state.counters["pages"] = TheSubject().wordPages;
}

void Words_pdftotext(benchmark::State& state) {
  const std::string command = "pdftotext -bbox -f 1 -l " + std::to_string(TheSubject().wordPages) +
                              " " + Quote(TheSubject().file) + " /dev/null";
  for (auto _ : state) state.SetIterationTime(pageprep_bench::TimePeerCommand(state, command));
  state.counters["pages"] = TheSubject().wordPages;
}

void Render300_Ours(benchmark::State& state) {
  Tarn::PDFDocument* document = Document();
  for (auto _ : state) {
    const double start = pageprep_bench::SelfCpuSeconds();
    for (int page = 0; page < TheSubject().renderPages; ++page) {
      Tarn::Image* image = document->GetImage(page, 300, 300);
      benchmark::DoNotOptimize(image->GetData());
      image->Release();
    }
    state.SetIterationTime(pageprep_bench::SelfCpuSeconds() - start);
  }
  state.counters["pages"] = TheSubject().renderPages;
}

void Render300_pdftoppm(benchmark::State& state) {
  const std::filesystem::path out = std::filesystem::temp_directory_path() / "tarn_pdf_bench";
  const std::string command = "pdftoppm -r 300 -f 1 -l " + std::to_string(TheSubject().renderPages) +
                              " " + Quote(TheSubject().file) + " " + Quote(out.string());
  for (auto _ : state) state.SetIterationTime(pageprep_bench::TimePeerCommand(state, command));
  for (int page = 1; page <= TheSubject().renderPages; ++page) {
    std::error_code ignored;
    for (const char* digits : {"%d", "%02d", "%03d", "%04d"}) {
      char suffix[16];
      std::snprintf(suffix, sizeof(suffix), digits, page);
      std::filesystem::remove(out.string() + "-" + suffix + ".ppm", ignored);
    }
  }
  state.counters["pages"] = TheSubject().renderPages;
}

BENCHMARK(Words_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(Words_pdftotext)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(Render300_Ours)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);
BENCHMARK(Render300_pdftoppm)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

}  // namespace

TARN_BENCH_MAIN({})
