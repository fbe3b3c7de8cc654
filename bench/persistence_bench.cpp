// Reading a form of N sibling components: the time per component must not grow with N.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/Persistence.h"
#include "framework/Strings.h"
#include "qz.h"

namespace {

std::string SiblingsForm(int64_t n) {
  std::string text = "object Root: TComponent\n";
  for (int64_t i = 0; i < n; ++i) text += "  object C" + std::to_string(i) + ": TComponent\n  end\n";
  return text + "end\n";
}

void BM_ReadSiblingForm(benchmark::State& state) {
  const std::string text = SiblingsForm(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<qz::TComponent> root(qz::TextToComponent(text, nullptr));
    benchmark::DoNotOptimize(root.get());
    // Destruction tells every sibling of each removal, as the framework defines: not timed here.
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadSiblingForm)
    ->RangeMultiplier(4)
    ->Range(625, 40000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
