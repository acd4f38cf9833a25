// Benchmarks of the evaluators' Locate on inputs of 100 alternatives each,
// as a class of several locators produces them on one invoice: the invoice
// evaluator agreeing two and three inputs (its pairwise text agreement and
// position merge are quadratic), the standard evaluator pooling three
// inputs, the relation evaluator rating 100 candidates against an anchor,
// and the OCR voting evaluator voting two readings of 100 characters.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchRatios.h"
#include "tarn/InvoiceEvaluator.h"
#include "tarn/LocatorDef.h"
#include "tarn/OCRVotingEvaluator.h"
#include "tarn/RelationEvaluator.h"
#include "tarn/StandardEvaluator.h"
#include "tarn/XDocChars.h"
#include "tarn/XDocField.h"
#include "tarn/XDocSubField.h"
#include "tarn/testing/EvaluatorBench.h"

namespace {

using Tarn::testing::Box;
using Tarn::testing::EvaluatorBench;
// Times Locate for four evaluators, each set up on a bench of its own. A benchmark names its
// inputs, configures its evaluator and adds the alternatives once, all before the timed loop. The
// loop then clears the result, calls Locate and reads the number of alternatives, so each
// iteration works on the same input. FillInputs supplies the alternatives for three of the
// benchmarks; the voting benchmark builds its own two character readings.
constexpr int kAlternatives = 100;
const wchar_t* const kInputs[] = {L"Ocr1", L"Ocr2", L"Ocr3"};

// Inputs whose alternatives overlap in part: texts repeat every 40, and
// every other one is read at the same place by all inputs.
void FillInputs(EvaluatorBench& bench, int inputs) {
  for (int n = 0; n < inputs; ++n) {
    for (int a = 0; a < kAlternatives; ++a) {
      // Alternative 4 lies at top 40 in every input, while alternative 5 lies at 50, 51 and 52 in
      // the first, second and third. The odd ones are therefore near each other but not equal.
      const int top = (a % 2 == 0) ? 10 * a : 10 * a + n;
      // Within one input the texts "0" to "19" occur three times and "20" to "39" twice. The
      // confidence rises with a from 0.5 to 0.896.
      bench.AddAlternative(kInputs[n], std::to_wstring(a % 40), 0.5 + 0.004 * a, Box{100, top, 60, 12, 0}, a % 3);
    }
  }
}

// The first argument is the number of inputs, the second switches state logging on when it is not
// 0. The four registered pairs time two and three inputs, each without and with logging.
void BM_InvoiceEvaluatorLocate(benchmark::State& state) {
  const int inputs = static_cast<int>(state.range(0));
  EvaluatorBench bench;
  for (int n = 0; n < inputs; ++n) bench.AddInput(kInputs[n]);
  Tarn::InvoiceEvaluator* evaluator = bench.AddEvaluator(L"Eval", Tarn::InvoiceEvaluator::Create());
  Tarn::InvEvalSubField* subField = Tarn::InvEvalSubField::Create();
  subField->SetName(L"Total");
  for (int n = 0; n < inputs; ++n) {
    subField->SetInputLocatorName(n, kInputs[n]);
    subField->GetEvalStep(0)->GetEvalStepLoc(n)->SetCheck(true);
    // The threshold of 0.0 lies below the lowest confidence that FillInputs gives, 0.5.
    subField->GetEvalStep(0)->GetEvalStepLoc(n)->SetInputThreshold(0.0);
  }
  subField->GetEvalStep(0)->SetOverwriteOutputConf(true);
  evaluator->AppendSubField(subField);
  // Gives up the local reference once the evaluator has been handed the subfield; the pointer is
  // not used after this.
  subField->Release();
  bench.EvaluatorDef()->SetStateLogging(state.range(1) != 0);
  FillInputs(bench, inputs);
  for (auto _ : state) {
    // Starts from an empty result, so that the count read below belongs to this Locate alone.
    bench.Result()->Clear();
    bench.Locate();
    benchmark::DoNotOptimize(bench.Result()->GetAlternativeCount());
  }
}
BENCHMARK(BM_InvoiceEvaluatorLocate)->Args({2, 0})->Args({2, 1})->Args({3, 0})->Args({3, 1})->Unit(benchmark::kMicrosecond);

void BM_StandardEvaluatorLocate(benchmark::State& state) {
  EvaluatorBench bench;
  for (const wchar_t* input : kInputs) bench.AddInput(input);
  Tarn::StandardEvaluator* evaluator = bench.AddEvaluator(L"Std", Tarn::StandardEvaluator::Create());
  for (const wchar_t* input : kInputs) evaluator->AddLocator(input, false);
  // The argument is cast straight to the enum, so the two registered runs time the types with the
  // values 0 and 1.
  evaluator->SetType(static_cast<Tarn::eStdEvalType>(state.range(0)));
  evaluator->SetNumberOfReturns(5);
  // The confidences lie on both sides of 0.6: in each input alternatives 0 to 24 are below it and
  // 26 to 99 above.
  evaluator->SetThreshold(0.6);
  FillInputs(bench, 3);
  for (auto _ : state) {
    bench.Result()->Clear();
    bench.Locate();
    benchmark::DoNotOptimize(bench.Result()->GetAlternativeCount());
  }
}
BENCHMARK(BM_StandardEvaluatorLocate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RelationEvaluatorLocate(benchmark::State& state) {
  EvaluatorBench bench;
  bench.AddInput(L"Label");
  bench.AddInput(L"Ocr1");
  Tarn::RelationEvaluator* evaluator = bench.AddEvaluator(L"Rel", Tarn::RelationEvaluator::Create());
  evaluator->SetLocator1(L"Label");
  evaluator->SetLocator2(L"Ocr1");
  evaluator->SetConfidenceType(Tarn::CT_ScaledByDistance);
  evaluator->SetNumberOfReturns(3);
  // The anchor lies at top 500 and the candidates at tops 0 to 990, so they are spread above,
  // level with and below it at many distances.
  bench.AddAlternative(L"Label", L"Total", 0.9, Box{40, 500, 50, 12, 0});
  // A count of 1 fills only the first name in kInputs, "Ocr1", which is the second locator here.
  // "Label" keeps its single alternative.
  FillInputs(bench, 1);
  for (auto _ : state) {
    bench.Result()->Clear();
    bench.Locate();
    benchmark::DoNotOptimize(bench.Result()->GetAlternativeCount());
  }
}
BENCHMARK(BM_RelationEvaluatorLocate)->Unit(benchmark::kMicrosecond);

void BM_OCRVotingEvaluatorLocate(benchmark::State& state) {
  EvaluatorBench bench;
  bench.AddInput(L"Ocr1", {L"Line"});
  bench.AddInput(L"Ocr2", {L"Line"});
  Tarn::OCRVotingEvaluator* evaluator = bench.AddEvaluator(L"Vote", Tarn::OCRVotingEvaluator::Create());
  // Each list has one entry because there is one vote. The locators are named as input, dot,
  // subfield, so "Line" must match the name of the subfields added below.
  evaluator->SetVotingLocators({L"Ocr1.Line"}, {L"Ocr2.Line"}, {L"Line"});
  evaluator->SetMinConfidenceForLocators1({0.5});
  evaluator->SetMinConfidenceForLocators2({0.5});
  evaluator->SetEvaluationType({Tarn::ET_RejectDoubtful});
  std::wstring text;
  for (int i = 0; i < kAlternatives; ++i) text += static_cast<wchar_t>(L'0' + i % 10);
  std::wstring other = text;
  // Changes the places 7, 20, 33 and so on up to 98, so the two readings differ in 8 of 100
  // characters.
  for (size_t i = 7; i < other.size(); i += 13) other[i] = L'x';  // disagreements
  for (const auto& [input, reading] : {std::pair{L"Ocr1", text}, std::pair{L"Ocr2", other}}) {
    Tarn::XDocChars* chars = EvaluatorBench::MakeChars(reading, 0.8, Box{100, 200, 20, 30}, 4);
    // The line is 2400 wide, which is 100 characters times 20 + 4, the character width and the
    // last number given to MakeChars.
    Tarn::XDocSubField* line =
        bench.AddSubField(bench.AddAlternative(input, reading, 0.8), L"Line", reading, 0.8, Box{100, 200, 2400, 30, 0});
    line->SetChars(chars, false);
    chars->Release();
  }
  for (auto _ : state) {
    bench.Result()->Clear();
    bench.Locate();
    benchmark::DoNotOptimize(bench.Result()->GetAlternativeCount());
  }
}
BENCHMARK(BM_OCRVotingEvaluatorLocate)->Unit(benchmark::kMicrosecond);

}  // namespace

TARN_BENCH_MAIN({})
