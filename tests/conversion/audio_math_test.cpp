// Audio-rate math: the worked values on both routines, the vector routine against the per-sample
// one on random and extreme samples over spans of 1 to 9 and 4096, powf's classes in the vector
// Pow, Wrap's range, and the two streaming policies on the host.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "modules/conversion/audio_math.h"
#include "routines.h"
#include "support/hosts.h"

namespace {

using vok::host::DspHost;

// Both constants serve as inputs and as expected outputs; a NaN expectation is never compared with
// EXPECT_EQ, so each check below tests it with std::isnan instead.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Copies each wide character into a char one by one, which keeps the ASCII module ids intact; used
// only for SCOPED_TRACE labels.
std::string narrow(wchar_t const* id) { return std::string(id, id + std::wcslen(id)); }

// Every host runs at 44.1 kHz; vector picks vokt::Dsp, the other branch vokt::DspPerSample, so a
// pair of calls with the same id and block size sets the two routines side by side.
DspHost make(wchar_t const* id, bool vector, int32_t blockSize = 64) {
    vok::host::DspHostOptions options{.sampleRate = 44100.0f, .blockSize = blockSize};
    if (vector) return vokt::Dsp(id, options);
    return vokt::DspPerSample(id, options);
}

// Streams the input samples into the input pins (in pin order) and gives Out's samples.
std::vector<float> compute(wchar_t const* id, bool vector, std::vector<int32_t> const& inputPins, int32_t outPin,
                           std::vector<std::vector<float>> const& inputs, int32_t blockSize = 64) {
    // The run length is the first input's length, so every other input vector must hold at least
    // as many samples; each is streamed from time 0.
    DspHost host = make(id, vector, blockSize);
    EXPECT_TRUE(host.ok());
    // Pin i is fed inputs[i], so inputs needs one vector per entry of inputPins, in the same
    // operand order.
    for (size_t i = 0; i < inputPins.size(); ++i) host.streamAudio(inputPins[i], inputs[i], 0);
    host.run(int64_t(inputs[0].size()));
    return host.output(outPin);
}

// Keeps a module's id, its input pins in operand order, and its output together, so compute and
// comparisonInputs can size the inputs from inputs.size().
struct Module {
    wchar_t const* id;
    std::vector<int32_t> inputs;  // pins in the operation's operand order
    int32_t out;
};

using Sub = SemAudioMathSubtract;
using Mul = SemAudioMathMultiply;
using Div = SemAudioMathDivide;
using Pow = SemAudioMathPow;
using Wrap = SemAudioMathWrap;
using Limit = SemAudioMathLimit;
using Within = SemAudioMathWithin;
using Min = SemAudioMathMin;
using Max = SemAudioMathMax;
using One = SemAudioMathLog;  // every one-input module: In, Out

Module const kSubtract{L"VokMathSubtractAudio", {Sub::kA, Sub::kB}, Sub::kOut};
Module const kMultiply{L"VokMathMultiplyAudio", {Mul::kA, Mul::kB}, Mul::kOut};
Module const kDivide{L"VokMathDivideAudio", {Div::kA, Div::kB}, Div::kOut};
Module const kPow{L"VokMathPowAudio", {Pow::kA, Pow::kB}, Pow::kOut};
// Wrap's operands are In, Divisor and Modulus in that order; judgeWrap reads in[1] as the divisor
// and in[2] as the modulus.
Module const kWrap{L"VokMathWrapAudio", {Wrap::kIn, Wrap::kDivisor, Wrap::kModulus}, Wrap::kOut};
Module const kLimit{L"VokMathLimitAudio", {Limit::kIn, Limit::kLow, Limit::kHigh}, Limit::kOut};
Module const kWithin{L"VokMathWithinAudio", {Within::kIn, Within::kCentre, Within::kWidth}, Within::kOut};
Module const kMin{L"VokMathMinAudio", {Min::kA, Min::kB}, Min::kOut};
Module const kMax{L"VokMathMaxAudio", {Max::kA, Max::kB}, Max::kOut};
// Takes its pin numbers from SemAudioMathLog, so it holds only while every one-input module
// numbers In and Out the same way.
Module one(wchar_t const* id) { return {id, {One::kIn}, One::kOut}; }

std::vector<float> compute(Module const& m, bool vector, std::vector<std::vector<float>> const& inputs, int32_t blockSize = 64) {
    return compute(m.id, vector, m.inputs, m.out, inputs, blockSize);
}

// Each module is built twice; the vector host must report the vector routine and the per-sample
// host must not.
TEST(AudioMath, TheRoutineIsChosenInOpen) {
    ASSERT_TRUE(vokt::HaveSse2());
    for (wchar_t const* id : {L"VokMathSubtractAudio", L"VokMathPowAudio", L"VokMathWrapAudio", L"VokMathAbsAudio"}) {
        SCOPED_TRACE(narrow(id));
        DspHost vector = make(id, true);
        DspHost scalar = make(id, false);
        // Tries each of the four module types in turn and reads the flag from the first that
        // matches; an id of any other type records a failure and counts as false.
        auto uses = [](DspHost& h) {
            if (auto* m = h.module<SemAudioMathSubtract>()) return m->usesVectorRoutine();
            if (auto* m = h.module<SemAudioMathPow>()) return m->usesVectorRoutine();
            if (auto* m = h.module<SemAudioMathWrap>()) return m->usesVectorRoutine();
            if (auto* m = h.module<SemAudioMathAbs>()) return m->usesVectorRoutine();
            ADD_FAILURE() << "no such module";
            return false;
        };
        EXPECT_TRUE(uses(vector));
        EXPECT_FALSE(uses(scalar));
    }
    // An operation that asks for SSE only takes its vector routine without SSE2.
    {
        // While none lives, only the SSE bit is added to the feature word: Subtract still takes
        // its vector routine, but Pow falls back to the per-sample one.
        vokt::PerSampleRoutines none;
        vok::CpuFeature::_info.basicFeaturesD |= vok::CpuFeature::kSSE;
        EXPECT_TRUE(vokt::Dsp(L"VokMathSubtractAudio").module<SemAudioMathSubtract>()->usesVectorRoutine());
        EXPECT_FALSE(vokt::Dsp(L"VokMathPowAudio").module<SemAudioMathPow>()->usesVectorRoutine());
    }
    // Checked again after the scope, so the feature change is not left behind for later tests.
    EXPECT_TRUE(vokt::HaveSse2());
}

// The worked values, on both routines, in spans of 7 (a group of four and three one by one).
TEST(AudioMath, WorkedValues) {
    // A zero tolerance means exact equality; a NaN out means every sample must be NaN, whatever
    // the tolerance.
    struct Case {
        char const* name;
        Module module;
        std::vector<float> in;
        float out;
        float tolerance;
    };
    // Samples are tenths of the volts in each name: in "2 V to the 3 V", 0.2 and 0.3 become 2 and
    // 3, 2^3 = 8, giving 0.8. Within gives 1 or 0 unscaled, and its edge at centre plus width
    // counts as outside. In the divisor-0 case, 0.0005 V over the 1e-4 V floor is 5, and 5 mod 3
    // leaves 2 V, that is 0.2.
    std::vector<Case> const cases = {
        {"1 V - 2 V", kSubtract, {0.1f, 0.2f}, -0.1f, 0.0f},
        {"1 V x 2 V = 2 V", kMultiply, {0.1f, 0.2f}, 0.2f, 0.0f},
        {"1 V / 2 V = 0.5 V", kDivide, {0.1f, 0.2f}, 0.05f, 0.0f},
        {"divide by 0", kDivide, {0.1f, 0.0f}, kInf, 0.0f},
        {"-1 V / 0", kDivide, {-0.1f, 0.0f}, -kInf, 0.0f},
        {"2 V to the 3 V", kPow, {0.2f, 0.3f}, 0.8f, 2e-6f},
        {"-2 V squared", kPow, {-0.2f, 0.2f}, 0.4f, 1e-6f},
        {"-2 V cubed", kPow, {-0.2f, 0.3f}, -0.8f, 2e-6f},
        {"0 V squared", kPow, {0.0f, 0.2f}, 0.0f, 0.0f},
        {"0 V to 0 V", kPow, {0.0f, 0.0f}, 0.1f, 0.0f},
        {"log 1 V", one(L"VokMathLogAudio"), {0.1f}, 0.0f, 1e-8f},
        {"log 0", one(L"VokMathLogAudio"), {0.0f}, -kInf, 0.0f},
        {"exp 0", one(L"VokMathExpAudio"), {0.0f}, 0.1f, 1e-8f},
        {"exp 1 V", one(L"VokMathExpAudio"), {0.1f}, 0.27182818f, 1e-7f},
        {"sin pi/2 V", one(L"VokMathSinAudio"), {0.15707963f}, 0.1f, 1e-8f},
        {"cos 0", one(L"VokMathCosAudio"), {0.0f}, 0.1f, 1e-8f},
        {"sqrt 4 V", one(L"VokMathSqrtAudio"), {0.4f}, 0.2f, 0.0f},
        {"floor -2.5 V", one(L"VokMathFloorAudio"), {-0.25f}, -0.3f, 0.0f},
        {"ceil -2.5 V", one(L"VokMathCeilAudio"), {-0.25f}, -0.2f, 0.0f},
        {"nearest 2.5 V", one(L"VokMathNearestAudio"), {0.25f}, 0.2f, 0.0f},
        {"nearest 3.5 V", one(L"VokMathNearestAudio"), {0.35f}, 0.4f, 0.0f},
        {"nearest -2.5 V", one(L"VokMathNearestAudio"), {-0.25f}, -0.2f, 0.0f},
        {"abs", one(L"VokMathAbsAudio"), {-0.3f}, 0.3f, 0.0f},
        {"invert", one(L"VokMathInvertAudio"), {0.3f}, -0.3f, 0.0f},
        {"7 V / 1 V mod 3 V", kWrap, {0.7f, 0.1f, 0.3f}, 0.1f, 1e-7f},
        {"-7 V / 1 V mod 3 V", kWrap, {-0.7f, 0.1f, 0.3f}, -0.1f, 1e-7f},
        {"divisor 0 counts as 1e-4 V", kWrap, {0.00005f, 0.0f, 0.3f}, 0.2f, 1e-7f},
        {"limit: upper bound wins", kLimit, {0.4f, 0.5f, 0.3f}, 0.3f, 0.0f},
        {"limit: below both", kLimit, {0.2f, 0.5f, 0.3f}, 0.5f, 0.0f},
        {"limit: above both", kLimit, {0.9f, 0.5f, 0.3f}, 0.3f, 0.0f},
        {"limit: NaN passes", kLimit, {kNaN, 0.0f, 1.0f}, kNaN, 0.0f},
        {"within", kWithin, {0.45f, 0.5f, 0.1f}, 1.0f, 0.0f},
        {"within: strict above", kWithin, {0.6f, 0.5f, 0.1f}, 0.0f, 0.0f},
        {"within: strict below", kWithin, {0.4f, 0.5f, 0.1f}, 0.0f, 0.0f},
        {"within: NaN", kWithin, {kNaN, 0.5f, 0.1f}, 0.0f, 0.0f},
        {"min", kMin, {0.3f, 0.2f}, 0.2f, 0.0f},
        {"min: NaN gives A", kMin, {0.3f, kNaN}, 0.3f, 0.0f},
        {"max", kMax, {0.3f, 0.2f}, 0.3f, 0.0f},
        {"max: NaN gives A", kMax, {kNaN, 0.2f}, kNaN, 0.0f},
    };
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector routine" : "per-sample routine");
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<std::vector<float>> in;
            // Fourteen equal samples in spans of 7 make two spans, and every output sample must
            // meet the case.
            for (float v : c.in) in.push_back(std::vector<float>(14, v));
            for (float sample : compute(c.module, vector, in, 7)) {
                if (std::isnan(c.out)) {
                    EXPECT_TRUE(std::isnan(sample));
                } else if (c.tolerance == 0.0f) {
                    EXPECT_EQ(sample, c.out);
                } else {
                    EXPECT_NEAR(sample, c.out, c.tolerance);
                }
            }
        }
    }
}

// Samples for the comparison of the routines: the listed extremes first, then random ones.
std::vector<float> const kSpecials = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-40f, 1e-45f, kInf, -kInf, kNaN,
                                      8388608.0f, -8388608.0f, 3e9f, -3e9f, 0.1f, -0.25f, 0.35f};

// A draw of 0 to 9 picks the kind: 0 takes the special at (i + offset) cycling through the list; 1
// to 5 a uniform sample in [-1, 1); 6 and 7 that times ten; 8 and 9 a random sign times 10 to a
// power in [-6, 6).
std::vector<float> randomSamples(std::mt19937& rng, size_t n, size_t offset) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_real_distribution<float> exponent(-6.0f, 6.0f);
    std::uniform_int_distribution<int> kind(0, 9);
    std::vector<float> samples;
    for (size_t i = 0; i < n; ++i) {
        int k = kind(rng);
        if (k == 0) {
            samples.push_back(kSpecials[(i + offset) % kSpecials.size()]);
        } else if (k <= 5) {
            samples.push_back(unit(rng));
        } else if (k <= 7) {
            samples.push_back(10.0f * unit(rng));
        } else {
            samples.push_back((unit(rng) < 0 ? -1.0f : 1.0f) * std::pow(10.0f, exponent(rng)));
        }
    }
    return samples;
}

// Every pair of extremes, then random samples, on each input.
std::vector<std::vector<float>> comparisonInputs(size_t inputs, size_t n) {
    // The fixed seed makes every run draw the same samples. n must be at least s * s (289), or the
    // size_t subtraction below wraps.
    std::mt19937 rng(12345);
    std::vector<std::vector<float>> in(inputs);
    size_t const s = kSpecials.size();
    for (size_t i = 0; i < s * s; ++i) {
        // Input 0 takes special i / s and input k takes (i % s + k - 1) % s, so inputs 0 and 1
        // meet every ordered pair once. At i = 18, input 0 and input 1 both take index 1 (-0.0),
        // and input 2 takes index 2.
        for (size_t k = 0; k < inputs; ++k) in[k].push_back(kSpecials[(k == 0 ? i / s : i % s + k - 1) % s]);
    }
    for (size_t k = 0; k < inputs; ++k) {
        // Offsets of 5 per input stagger which special each input draws in its random part.
        std::vector<float> more = randomSamples(rng, n - s * s, k * 5);
        in[k].insert(in[k].end(), more.begin(), more.end());
    }
    return in;
}

// Compares bit patterns, so +0 and -0 differ and a NaN matches only the same payload, unlike ==.
bool sameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// How a vector result may differ from the per-sample one, by operation.
using Judge = std::function<void(std::vector<float> const& in0, size_t i, float vector, float scalar, std::vector<std::vector<float>> const& in)>;

// A NaN of any payload passes where the per-sample result is NaN; anything else must be the same
// bits.
void exact(std::vector<float> const&, size_t i, float v, float s, std::vector<std::vector<float>> const&) {
    if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(v)) << "sample " << i << ": " << v;
    } else {
        ASSERT_TRUE(sameBits(v, s)) << "sample " << i << ": " << v << " against " << s;
    }
}

// Within 3e-7 relative or 1e-9 absolute.
void judgeLog(std::vector<float> const& in0, size_t i, float v, float s, std::vector<std::vector<float>> const&) {
    // Infinities must match exactly, as log of 0 is -inf on both; the bound is worked in double.
    if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(v)) << "sample " << i;
    } else if (std::isinf(s)) {
        ASSERT_EQ(v, s) << "sample " << i;
    } else {
        ASSERT_LE(std::fabs(v - s), std::max(3e-7 * std::fabs(s), 1e-9)) << "sample " << i << " in " << in0[i];
    }
}

// The same; above exp4's clamp (88.376 V) the vector routine gives its finite ceiling, about
// 2.41e37, where expf gives more or overflows.
void judgeExp(std::vector<float> const& in0, size_t i, float v, float s, std::vector<std::vector<float>> const& in) {
    // Any per-sample result above 2.4e37, infinity included, only asks the vector result to sit in
    // [2.4e37, 2.42e37).
    if (s > 2.4e37f) {
        ASSERT_TRUE(v >= 2.4e37f && v < 2.42e37f) << "exp4's ceiling, sample " << i << ": " << v;
    } else {
        judgeLog(in0, i, v, s, in);
    }
}

void sinOrCos(std::vector<float> const& in0, size_t i, float v, float s, std::vector<std::vector<float>> const&) {
    if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(v)) << "sample " << i << " in " << in0[i];
    } else if (std::fabs(10.0f * in0[i]) <= 100.0f) {
        ASSERT_LE(std::fabs(v - s), 5e-8) << "sample " << i << " in " << in0[i];
    }
}

// Works in volts. NaN, sign and zero must always agree; the 2e-6 relative bound applies only when
// |y ln|x|| is at most 10, i.e. a result between about e^-10 and e^10 V. For 2 V ^ 3 V, 3 ln 2 is
// about 2.08, so it is compared.
void judgePow(std::vector<float> const& in0, size_t i, float v, float s, std::vector<std::vector<float>> const& in) {
    float const x = 10.0f * in0[i];
    float const y = 10.0f * in[1][i];
    if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(v)) << "sample " << i << ": " << x << " ^ " << y;
        return;
    }
    ASSERT_FALSE(std::isnan(v)) << "sample " << i << ": " << x << " ^ " << y;
    ASSERT_EQ(std::signbit(v), std::signbit(s)) << "sample " << i << ": " << x << " ^ " << y;
    ASSERT_EQ(v == 0.0f, s == 0.0f) << "sample " << i << ": " << x << " ^ " << y;
    if (x != 0.0f && std::isfinite(x) && std::fabs(double(y) * std::log(std::fabs(double(x)))) <= 10.0) {
        ASSERT_LE(std::fabs(v - s), 2e-6 * std::fabs(s)) << "sample " << i << ": " << x << " ^ " << y;
    }
}

// Inside fmodf's range (the sign of q, below m') and within 2 ULP of q of fmodf.
void judgeWrap(std::vector<float> const& in0, size_t i, float v, float s, std::vector<std::vector<float>> const& in) {
    if (std::isnan(s)) {
        ASSERT_TRUE(std::isnan(v)) << "sample " << i;
        return;
    }
    // Any divisor or modulus at or below 1e-4, negatives and NaN included, counts as 1e-4.
    auto atLeast = [](float x) { return x > 1e-4f ? x : 1e-4f; };
    // q is the quotient in sample units: 0.7 over 1 V gives 0.07 V... in volts 7 / 1 scaled by
    // 0.1, i.e. 0.7.
    float const q = 0.1f * (10.0f * in0[i]) / atLeast(10.0f * in[1][i]);
    float const m = atLeast(in[2][i]);
    ASSERT_TRUE(std::signbit(v) == std::signbit(q)) << "sample " << i << ": " << q << " mod " << m << " gives " << v;
    ASSERT_LT(std::fabs(v), m) << "sample " << i << ": " << q << " mod " << m;
    // The allowed gap is two steps of float spacing at |q|, so it grows with the quotient rather
    // than with the modulus.
    float const ulp = std::nextafter(std::fabs(q), kInf) - std::fabs(q);
    ASSERT_LE(std::fabs(v - s), 2.0f * ulp) << "sample " << i << ": " << q << " mod " << m << " gives " << v << ", fmodf " << s;
}

// 8192 samples per input: the 289 pairs of extremes, then random ones. Spans 1 to 9 meet every
// split into groups and remainders, and 4096 runs long spans.
TEST(AudioMath, VectorRoutinesGiveThePerSampleResults) {
    ASSERT_TRUE(vokt::HaveSse2());
    struct Case {
        Module module;
        Judge judge;
    };
    std::vector<Case> const cases = {
        {kSubtract, exact},
        {kMultiply, exact},
        {kDivide, exact},
        {one(L"VokMathSqrtAudio"), exact},
        {one(L"VokMathAbsAudio"), exact},
        {one(L"VokMathFloorAudio"), exact},
        {one(L"VokMathCeilAudio"), exact},
        {one(L"VokMathNearestAudio"), exact},
        {one(L"VokMathLogAudio"), judgeLog},
        {one(L"VokMathExpAudio"), judgeExp},
        {one(L"VokMathSinAudio"), sinOrCos},
        {one(L"VokMathCosAudio"), sinOrCos},
        {kPow, judgePow},
        {kWrap, judgeWrap},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.module.id));
        std::vector<std::vector<float>> in = comparisonInputs(c.module.inputs.size(), 8192);
        for (int32_t span : {1, 2, 3, 4, 5, 6, 7, 8, 9, 4096}) {
            SCOPED_TRACE(testing::Message() << "spans of " << span);
            std::vector<float> v = compute(c.module, true, in, span);
            std::vector<float> s = compute(c.module, false, in, span);
            ASSERT_EQ(v.size(), s.size());
            for (size_t i = 0; i < v.size(); ++i) {
                // Bit-identical samples need no judge; only differing ones are checked against the
                // operation's rule.
                if (sameBits(v[i], s[i])) continue;  // the tails run the per-sample formula
                c.judge(in[0], i, v[i], s[i], in);
                // An ASSERT inside a judge returns only from the judge, so the first fatal failure
                // ends the whole test here instead of flooding the log.
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
}

// Log near zero and Pow and Log's domain in volts: random samples of the working ranges.
TEST(AudioMath, PowAndLogOverTheirWorkingRanges) {
    // a spans 10^-3 to 10^3 V and x 10^-6 to 10^6 V, both stored divided by ten; b is within ±2 V,
    // and every seventh sample within ±10 V.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> logBase(-3.0, 3.0), exponent(-2.0, 2.0);
    std::vector<float> a, b, x;
    for (int i = 0; i < 20000; ++i) {
        a.push_back(float(std::pow(10.0, logBase(rng)) / 10.0));
        b.push_back(float(exponent(rng) / 10.0 * (i % 7 == 0 ? 5.0 : 1.0)));
        x.push_back(float(std::pow(10.0, 2.0 * logBase(rng))) / 10.0f);
    }
    std::vector<float> v = compute(kPow, true, {a, b});
    std::vector<float> s = compute(kPow, false, {a, b});
    for (size_t i = 0; i < v.size(); ++i) judgePow(a, i, v[i], s[i], {a, b});
    v = compute(one(L"VokMathLogAudio"), true, {x});
    s = compute(one(L"VokMathLogAudio"), false, {x});
    for (size_t i = 0; i < v.size(); ++i) judgeLog(x, i, v[i], s[i], {x});
}

// powf's class of each lane (zero, sign, infinity, NaN) on a grid of bases and exponents that
// holds zeros, negative bases, odd, even and fractional powers, and NaN.
TEST(AudioMath, VectorPowKeepsPowfsClasses) {
    // In volts: ±0, ±0.5, ±1, ±2, ±3 and NaN, so the 121 pairs hold odd, even and fractional
    // powers of negative bases.
    std::vector<float> const grid = {0.0f, -0.0f, 0.05f, -0.05f, 0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f, kNaN};
    std::vector<float> a, b;
    for (float x : grid)
        for (float y : grid) {
            a.push_back(x);
            b.push_back(y);
        }
    std::vector<float> v = compute(kPow, true, {a, b});
    for (size_t i = 0; i < a.size(); ++i) {
        // powf taken in volts and scaled back by 0.1, the reference each lane's class must match.
        float const want = std::pow(10.0f * a[i], 10.0f * b[i]) * 0.1f;
        SCOPED_TRACE(testing::Message() << 10.0f * a[i] << " V ^ " << 10.0f * b[i] << " V: " << v[i] << ", powf " << want);
        ASSERT_EQ(std::isnan(v[i]), std::isnan(want));
        if (std::isnan(want)) continue;
        EXPECT_EQ(std::signbit(v[i]), std::signbit(want));
        EXPECT_EQ(v[i] == 0.0f, want == 0.0f);
        EXPECT_EQ(std::isinf(v[i]), std::isinf(want));
        if (std::isfinite(want)) {
            EXPECT_NEAR(v[i], want, 2e-6f * std::fabs(want));
        }
    }
    // -1 to an infinite power is 1, 1 to a NaN power is 1.
    std::vector<float> out = compute(kPow, true, {{-0.1f, 0.1f, -0.1f, 0.1f}, {kInf, kNaN, -kInf, -kInf}});
    // In volts, (-1)^inf, 1^NaN, (-1)^-inf and 1^-inf are all 1, so all four samples must be 0.1.
    for (float r : out) EXPECT_EQ(r, 0.1f);
}

// Quotients q / m' that round up to a whole number: q - trunc(q / m') m' lands within an ULP of q
// around 0 (on the wrong side of it, or on it), where fmodf gives nearly m'.
TEST(AudioMath, WrapStaysInsideFmodsRange) {
    struct Case {
        float in, modulus;
    };
    // With a divisor of 1 V, q equals the input; each case sits where fmodf leaves a remainder
    // close to the modulus.
    for (Case const& c : {Case{-7.0208445f, 0.00041701383f}, Case{10000.0f, 0.1f}, Case{-10000.0f, 0.1f}}) {
        SCOPED_TRACE(testing::Message() << c.in << " mod " << c.modulus);
        std::vector<std::vector<float>> in = {std::vector<float>(8, c.in), std::vector<float>(8, 0.1f),
                                              std::vector<float>(8, c.modulus)};
        std::vector<float> v = compute(kWrap, true, in);
        std::vector<float> s = compute(kWrap, false, in);
        for (size_t i = 0; i < v.size(); ++i) {
            judgeWrap(in[0], i, v[i], s[i], in);
            // The result must stay near the modulus as fmodf's does, not collapse towards 0.
            EXPECT_GT(std::fabs(v[i]), 0.9f * c.modulus);
        }
    }
}

// --- Streaming -------------------------------------------------------------------------------

bool streamingAt(DspHost const& host, int32_t pin, int64_t time) {
    // Replays the changes in order; the last one at or before time wins, and false stands before
    // any change.
    bool streaming = false;
    for (vok::host::StreamingChange const& c : host.streaming(pin))
        if (c.time <= time) streaming = c.streaming;
    return streaming;
}

// The time of the last change of an output to static, or -1.
int64_t lastStop(DspHost const& host, int32_t pin) {
    int64_t time = -1;
    // A later change back to streaming resets the result to -1, so a time comes back only when the
    // output ends static.
    for (vok::host::StreamingChange const& c : host.streaming(pin))
        time = c.streaming ? -1 : c.time;
    return time;
}

TEST(AudioMath, PeriodicCheckDeclaresTheOutputStaticWithinAFewSpans) {
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector routine" : "per-sample routine");
        for (int64_t stop : {1000, 5000, 9999}) {
            SCOPED_TRACE(testing::Message() << "input stops at " << stop);
            DspHost host = make(L"VokMathSubtractAudio", vector);
            // A 100-sample sawtooth on A minus 0.1 V on B keeps the output changing until stop;
            // then A holds 0.5, so Out settles at 0.4.
            host.streamAudio(Sub::kA, [](int64_t t) { return float(t % 100) * 0.01f; }, 0);
            host.setAudio(Sub::kB, 0.1f, 0);
            host.run(stop);
            EXPECT_TRUE(host.isStreaming(Sub::kOut));
            host.setAudio(Sub::kA, 0.5f, stop);
            host.run(200 * 64);
            int64_t const stopped = lastStop(host, Sub::kOut);
            ASSERT_GE(stopped, stop);
            EXPECT_LE(stopped, stop + 105 * 64) << "within 105 calls of 64 samples";
            // At the last sample of a span: the blocks after the event start at it.
            EXPECT_EQ((stopped + 1 - stop) % 64, 0);
            EXPECT_TRUE(streamingAt(host, Sub::kOut, stop));  // the event declared it streaming first
            EXPECT_EQ(host.output(Sub::kOut).back(), 0.4f);

            // Any event makes it stream again.
            int64_t const wake = host.now() + 10;
            // Ten samples after now, B goes to 0.2, so Out moves to 0.5 - 0.2 = 0.3 and streams
            // again.
            host.setAudio(Sub::kB, 0.2f, wake);
            host.run(64);
            EXPECT_TRUE(streamingAt(host, Sub::kOut, wake));
            EXPECT_FLOAT_EQ(host.output(Sub::kOut).back(), 0.3f);
        }
    }
}

TEST(AudioMath, WrapWithOnlyTheModulusStreamingKeepsStreaming) {
    DspHost host = make(L"VokMathWrapAudio", true);
    host.setAudio(Wrap::kIn, 0.7f, 0);
    host.setAudio(Wrap::kDivisor, 0.1f, 0);
    host.streamAudio(Wrap::kModulus, [](int64_t t) { return 0.2f + float(t % 10) * 0.01f; }, 0);
    // A full second; every recorded change must be to streaming, so the periodic check never
    // declares the output static.
    host.run(44100);
    EXPECT_TRUE(host.isStreaming(Wrap::kOut));
    for (vok::host::StreamingChange const& c : host.streaming(Wrap::kOut)) EXPECT_TRUE(c.streaming) << c.time;
}

TEST(AudioMath, InputPolicyFollowsTheInputsAndAsksToSleep) {
    // Each module is fed a 7-sample ramp on every input, then its inputs are stopped one by one.
    for (Module const& m : {kMin, kMax, kLimit, kWithin, one(L"VokMathInvertAudio")}) {
        SCOPED_TRACE(narrow(m.id));
        DspHost host = make(m.id, true);
        for (int32_t pin : m.inputs) host.streamAudio(pin, [](int64_t t) { return float(t % 7) * 0.1f; }, 0);
        host.run(640);
        EXPECT_TRUE(host.isStreaming(m.out));
        EXPECT_FALSE(host.sleepRequested());
        // One input stops: still streaming while another streams.
        host.setAudio(m.inputs[0], 0.2f, 700);
        host.run(64 * 4);
        // Invert has one input, so stopping it at 700 already makes the output static; the others
        // keep streaming.
        EXPECT_EQ(host.isStreaming(m.out), m.inputs.size() > 1);
        // All stop: static and asleep from that very event.
        for (int32_t pin : m.inputs) host.setAudio(pin, 0.2f, 1000);
        host.run(64 * 8);
        EXPECT_FALSE(host.isStreaming(m.out));
        // The stop lands at the very event time, 1000 or for Invert 700, with no span's delay as
        // in the periodic check.
        EXPECT_EQ(lastStop(host, m.out), m.inputs.size() > 1 ? 1000 : 700);
        EXPECT_TRUE(host.sleepRequested());
        EXPECT_TRUE(host.asleep());
        // A streaming input wakes it.
        host.streamAudio(m.inputs.back(), [](int64_t t) { return float(t % 5) * 0.1f; }, host.now() + 3);
        host.run(64 * 2);
        EXPECT_TRUE(host.isStreaming(m.out));
        EXPECT_FALSE(host.sleepRequested());
    }
}

}  // namespace
