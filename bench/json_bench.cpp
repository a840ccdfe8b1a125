// Content JSON with a very long list: parsing must stay linear in the text, so that a level
// with a million elements costs a fraction of a second rather than minutes.
#include "platform/base/json_text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_ParseLongList(benchmark::State& state) {
    const auto n = size_t(state.range(0));
    std::string text = R"({"entities": [)";
    for (size_t i = 0; i < n; ++i) text += i ? ",{}" : "{}";
    text += "]}";
    for (auto _ : state) {
        nlohmann::json out;
        std::string why;
        if (!platform::jsontext::parse(text, out, why)) state.SkipWithError(why.c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_ParseLongList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
