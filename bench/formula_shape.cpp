// Formula shapes: ComputeShapeFormula (512 points, the text read once into a program that runs at
// every point) against muparser computing the same points, with the text parsed once per shape
// (SetExpr, then Eval at each point) and parsed again per point. The DSP part runs this on the
// audio thread when its text changes, where a 64-sample block at 48 kHz lasts 1333 us.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <string>
#include <utility>

#include "peer_ratio.h"
#include "modules/sound/formula_shape.h"

namespace {

// A formula of 511 characters, the longest the evaluator takes, in the syntax both share.
std::string LongFormula() {
    std::string text;
    while (text.size() + 11 <= 506) text += "sin(x*0.1)+";
    text += "x*1.0";
    return std::string(511 - text.size(), ' ') + text;
}

std::wstring Wide(std::string const& s) { return std::wstring(s.begin(), s.end()); }

double X(int i) { return (i * 0.001953125 - 0.5) * 10; }

void Shape_vok(benchmark::State& state, std::string const& text) {
    std::wstring const formula = Wide(text);
    float values[vok::kShapePoints];
    for (auto _ : state) {
        vok::ComputeShapeFormula(formula.c_str(), values);
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * vok::kShapePoints);
}

void Shape_muparserPerPoint(benchmark::State& state, std::string const& text) {
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    float values[vok::kShapePoints];
    for (auto _ : state) {
        for (int i = 0; i < vok::kShapePoints; ++i) {
            parser.SetExpr(text);
            x = X(i);
            values[i] = float(parser.Eval() * 0.1);
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * vok::kShapePoints);
}

void Shape_muparserOnce(benchmark::State& state, std::string const& text) {
    double x = 0;
    mu::Parser parser;
    parser.DefineVar("x", &x);
    float values[vok::kShapePoints];
    for (auto _ : state) {
        parser.SetExpr(text);
        for (int i = 0; i < vok::kShapePoints; ++i) {
            x = X(i);
            values[i] = float(parser.Eval() * 0.1);
        }
        benchmark::DoNotOptimize(values);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * vok::kShapePoints);
}

}  // namespace

// Shape/<who>/<formula>; the ratios printed at the end are ours against each muparser form.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::pair<char const*, std::string> const formulas[] = {
        {"x", "x"}, {"sin_tanh", "sin(x)*tanh(x*2)"}, {"chars511", LongFormula()}};
    for (auto const& [name, text] : formulas) {
        std::string const tail = std::string("/") + name;
        benchmark::RegisterBenchmark(("Shape/ours" + tail).c_str(), Shape_vok, text)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Shape/muparser-per-point" + tail).c_str(), Shape_muparserPerPoint, text)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Shape/muparser-once" + tail).c_str(), Shape_muparserOnce, text)
            ->Unit(benchmark::kMicrosecond);
    }
    benchpeer::RatioReporter reporter({"muparser-per-point", "muparser-once"});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
