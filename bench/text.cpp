// Number texts and string building: vok::Text / vok::String against the C library and
// std::string in the same run.
#include "foundation/string.h"
#include "foundation/text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds 256 doubles whose magnitudes grow by a factor of 1.37 per step from 0.000123, with even
// indices negated. Index 0 is -0.000123, index 1 is 0.00016851, and the last is about 9e30, so the
// formatters meet many exponents and both signs.
std::vector<double> Values() {
    std::vector<double> v;
    double x = 0.000123;
    for (int i = 0; i < 256; ++i) {
        v.push_back(i % 2 ? x : -x);
        x *= 1.37;
    }
    return v;
}

// Formats every value with `format(value, text)` per iteration.
template <typename Format>
void FormatValues(benchmark::State& state, Format format) {
    auto const values = Values();
    // Sixty-four chars is the size limit the snprintf lambdas pass, so both sides write into a
    // buffer of the same size.
    char text[64];
    for (auto _ : state)
        for (double v : values) benchmark::DoNotOptimize(format(v, text));
    // Items count single values, so items per second compares the formatters per number rather
    // than per pass over all 256.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}

void GeneralForm_vok(benchmark::State& state) {
    // Precision -1 is paired with the "%g" row and 3 with the "%.3f" row, so each vok row has a C
    // library counterpart on the same values.
    FormatValues(state, [](double v, char* text) { return vok::Text::FromValue(v, -1, text); });
}
BENCHMARK(GeneralForm_vok);

void GeneralForm_snprintf(benchmark::State& state) {
    FormatValues(state, [](double v, char* text) { return std::snprintf(text, 64, "%g", v); });
}
BENCHMARK(GeneralForm_snprintf);

void FixedForm_vok(benchmark::State& state) {
    FormatValues(state, [](double v, char* text) { return vok::Text::FromValue(v, 3, text); });
}
BENCHMARK(FixedForm_vok);

void FixedForm_snprintf(benchmark::State& state) {
    FormatValues(state, [](double v, char* text) { return std::snprintf(text, 64, "%.3f", v); });
}
BENCHMARK(FixedForm_snprintf);

std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    char text[64];
    for (double v : Values()) {
        // Each value is printed with nine significant digits once, outside any timed loop, so both
        // parsers read the same multi-digit strings.
        std::snprintf(text, sizeof text, "%.9g", v);
        texts.push_back(text);
    }
    return texts;
}

void Parse_vok(benchmark::State& state) {
    auto const texts = Texts();
    for (auto _ : state)
        for (auto const& t : texts) benchmark::DoNotOptimize(vok::Text::ValueDouble(t.c_str()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}
BENCHMARK(Parse_vok);

void Parse_strtod(benchmark::State& state) {
    auto const texts = Texts();
    for (auto _ : state)
        for (auto const& t : texts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(texts.size()));
}
BENCHMARK(Parse_strtod);

// Copies passed around by value: one pointer and one count.
void Copy_vokString(benchmark::State& state) {
    // The text is long enough that the std::string copy in Copy_stdString cannot use an inline
    // buffer, which keeps the two copy rows comparable.
    vok::String const s("a text long enough to leave any small-string buffer behind");
    for (auto _ : state) {
        vok::String copy = s;
        // Using the copy's pointer keeps the compiler from dropping the copy as unused.
        benchmark::DoNotOptimize(static_cast<char const*>(copy));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Copy_vokString);

void Copy_stdString(benchmark::State& state) {
    std::string const s("a text long enough to leave any small-string buffer behind");
    for (auto _ : state) {
        std::string copy = s;
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(Copy_stdString);

void Utf8Decode_vok(benchmark::State& state) {
    std::string text;
    // Each repeat is 13 bytes holding two multi-byte sequences, so the input is 256 × 13 = 3328
    // bytes.
    for (int i = 0; i < 256; ++i) text += "caf\xc3\xa9 na\xc3\xafve ";
    for (auto _ : state) {
        vok::String s = vok::String::CreateFromUTF8(reinterpret_cast<unsigned char const*>(text.data()), int(text.size()));
        benchmark::DoNotOptimize(static_cast<char const*>(s));
    }
    // Bytes per second are counted from the 3328 input bytes decoded per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(Utf8Decode_vok);

}  // namespace

BENCHMARK_MAIN();
