/*
 * Compares and selects audio samples over whole spans for the compare modules, and carries out
 * CompareMidiRoute's route changes. SelectSpan and HoldSpan read the operator code once per span
 * and turn it into a compile-time relation through withCode. They hand the span to EightLanes when
 * AVX2 is present and allowed, else to FourLanes; each lane form does its whole groups and passes
 * the tail to the narrower form, which ends sample by sample. offer and follow share the selection
 * and the held-note list, and offer calls follow before judging a message.
 */
#include "modules/logic/compare_steps.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <type_traits>

#include "foundation/midimessage.h"
#include "modules/common/vec4.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VOK_COMPARE_HAVE_AVX2 1
// Builds only the marked routines for AVX2, so they are reached only after the processor check in
// wideSpans.
#define VOK_COMPARE_AVX2 __attribute__((target("avx2")))
#else
#define VOK_COMPARE_HAVE_AVX2 0
#endif

namespace vok {

namespace {

// One relation, for four samples at a time (a mask) and for one.
template <int32_t Op>
struct Relation {
    static Float4 mask(Float4 a, Float4 b) {
        // Only the six relation codes instantiate this; withCode sends every other code to the -1
        // path.
        static_assert(IsCompareCode(Op));
        if constexpr (Op == kCompareEqual) {
            return equal4(a, b);
        } else if constexpr (Op == kCompareNotEqual) {
            return notEqual4(a, b);
        } else if constexpr (Op == kCompareLess) {
            return less4(a, b);
        } else if constexpr (Op == kCompareGreater) {
            return greater4(a, b);
        } else if constexpr (Op == kCompareLessOrEqual) {
            return lessEqual4(a, b);
        } else {
            return greaterEqual4(a, b);
        }
    }
    // Tails use CompareSamples itself, so they agree with module code that calls it directly.
    static bool holds(float a, float b) { return CompareSamples(Op, a, b); }
};

// The lanes of a mask as four bits, lane 0 lowest.
inline int maskBits(Float4 m) {
#if VOK_VEC4_SSE2
    return _mm_movemask_ps(m.v);
#else
    int bits = 0;
    // Takes each lane's sign bit, which is set in every lane of a true mask; lanes 0 and 2 true
    // give 0b0101.
    for (int k = 0; k < 4; ++k) bits |= (std::bit_cast<uint32_t>(m.lane[k]) >> 31) << k;
    return bits;
#endif
}

void copySamples(float* out, float const* in, int32_t n) {
    // Skips the copy when output and input are the same buffer; memmove allows overlap otherwise.
    if (n > 0 && out != in) std::memmove(out, in, size_t(n) * sizeof(float));
}

// Four lanes at a time (SSE2, or lane by lane where there is none).
struct FourLanes {
    template <int32_t Op>
    static void select(float const* a, float const* b, float const* t, float const* f, float* out, int32_t n) {
        int32_t i = 0;
        // Whole groups of four first; n = 10 gives two groups, then samples 8 and 9 one by one. An
        // n below 1 writes nothing.
        for (; i + 4 <= n; i += 4)
            store4(out + i, select4(Relation<Op>::mask(load4(a + i), load4(b + i)), load4(t + i), load4(f + i)));
        for (; i < n; ++i) out[i] = Relation<Op>::holds(a[i], b[i]) ? t[i] : f[i];
    }

    // Groups in which the relation holds throughout, or nowhere, take one store; only the groups
    // where it changes go sample by sample.
    template <int32_t Op>
    static float hold(float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            int const bits = maskBits(Relation<Op>::mask(load4(a + i), load4(b + i)));
            if (bits == 0xF) {
                // Lane 3 holds, so its sample is the one held into the next group.
                held = t[i + 3];
                store4(out + i, load4(t + i));
            } else if (bits == 0) {
                store4(out + i, splat4(held));
            } else {
                // Bits 0b0101 with held h write t0, t0, t2, t2 and leave t2 held.
                for (int k = 0; k < 4; ++k) {
                    if ((bits >> k) & 1) held = t[i + k];
                    out[i + k] = held;
                }
            }
        }
        for (; i < n; ++i) {
            if (Relation<Op>::holds(a[i], b[i])) held = t[i];
            out[i] = held;
        }
        return held;
    }

    static void fill(float* out, int32_t n, float value) {
        int32_t i = 0;
        for (Float4 const v = splat4(value); i + 4 <= n; i += 4) store4(out + i, v);
        for (; i < n; ++i) out[i] = value;
    }
};

#if VOK_COMPARE_HAVE_AVX2
// Eight lanes at a time, where the processor has AVX2: the same results as FourLanes.
struct EightLanes {
    template <int32_t Op>
    VOK_COMPARE_AVX2 static __m256 mask(float const* a, float const* b) {
        // The ordered predicates are false when either sample is NaN and the unordered not-equal
        // is true then, as the C++ compares in CompareSamples are.
        constexpr int predicate = Op == kCompareEqual          ? _CMP_EQ_OQ
                                  : Op == kCompareNotEqual     ? _CMP_NEQ_UQ
                                  : Op == kCompareLess         ? _CMP_LT_OQ
                                  : Op == kCompareGreater      ? _CMP_GT_OQ
                                  : Op == kCompareLessOrEqual  ? _CMP_LE_OQ
                                                               : _CMP_GE_OQ;
        return _mm256_cmp_ps(_mm256_loadu_ps(a), _mm256_loadu_ps(b), predicate);
    }

    template <int32_t Op>
    VOK_COMPARE_AVX2 static void select(float const* a, float const* b, float const* t, float const* f, float* out,
                                        int32_t n) {
        int32_t i = 0;
        for (; i + 8 <= n; i += 8)
            _mm256_storeu_ps(out + i, _mm256_blendv_ps(_mm256_loadu_ps(f + i), _mm256_loadu_ps(t + i), mask<Op>(a + i, b + i)));
        FourLanes::select<Op>(a + i, b + i, t + i, f + i, out + i, n - i);
    }

    // A group where the relation changes takes, lane by lane, the TrueAudio sample of the last
    // lane at or before it where the relation holds (a running maximum of those lanes' indices,
    // in three shifts), else the sample held before the group.
    VOK_COMPARE_AVX2 static __m256 fillForward(__m256 holds, __m256 t, float held) {
        __m256i const minusOne = _mm256_set1_epi32(-1);
        // Each true lane becomes its own index and each false lane -1: the all-ones mask keeps
        // index + 1 from 1 to 8, then 1 is taken off.
        __m256i last = _mm256_sub_epi32(_mm256_and_si256(_mm256_castps_si256(holds), _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8)),
                                        _mm256_set1_epi32(1));
        // Shifts of one, two and four lanes, with -1 shifted in at the bottom, leave each lane the
        // highest true index at or below it; true lanes 2 and 5 give -1, -1, 2, 2, 2, 5, 5, 5, so
        // the output is h, h, t2, t2, t2, t5, t5, t5. The permute reads only the low three bits of
        // -1, picking lane 7, which the blend then replaces.
        last = _mm256_max_epi32(last, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(last, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), minusOne, 0x01));
        last = _mm256_max_epi32(last, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(last, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)), minusOne, 0x03));
        last = _mm256_max_epi32(last, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(last, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)), minusOne, 0x0F));
        // Lanes with no such lane (index -1, its sign bit set) keep the held sample.
        return _mm256_blendv_ps(_mm256_permutevar8x32_ps(t, last), _mm256_set1_ps(held), _mm256_castsi256_ps(last));
    }

    template <int32_t Op>
    VOK_COMPARE_AVX2 static float hold(float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            __m256 const holds = mask<Op>(a + i, b + i);
            int const bits = _mm256_movemask_ps(holds);
            // A group where the relation holds nowhere stores the held sample and keeps it for the
            // next group.
            if (bits == 0) {
                _mm256_storeu_ps(out + i, _mm256_set1_ps(held));
                continue;
            }
            __m256 const from = _mm256_loadu_ps(t + i);
            _mm256_storeu_ps(out + i, bits == 0xFF ? from : fillForward(holds, from, held));
            // The last lane written is the sample held on, whether taken from t or filled forward;
            // the remaining fewer than eight go to FourLanes::hold with it.
            held = out[i + 7];
        }
        return FourLanes::hold<Op>(a + i, b + i, t + i, out + i, n - i, held);
    }

    VOK_COMPARE_AVX2 static void fill(float* out, int32_t n, float value) {
        int32_t i = 0;
        for (__m256 const v = _mm256_set1_ps(value); i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, v);
        FourLanes::fill(out + i, n - i, value);
    }
};

// Changed only through AllowWideSpans; read with relaxed order, since nothing else is published
// through it.
std::atomic<bool> wideAllowed{true};

bool wideSpans() {
    // The processor query runs once, on the first call, through the function-local static;
    // __builtin_cpu_init is called before __builtin_cpu_supports.
    static bool const haveAvx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return haveAvx2 && wideAllowed.load(std::memory_order_relaxed);
}
#else
using EightLanes = FourLanes;
// Without x86 the wide form is the four-lane form and this always answers false, so both paths are
// the same.
bool wideSpans() { return false; }
#endif

// Calls visit with the code as a compile-time constant, or with -1 for a code without a relation.
template <class Visit>
decltype(auto) withCode(int32_t op, Visit&& visit) {
    // Every case returns visit's result through decltype(auto), so visit must return the same type
    // for every code.
    switch (op) {
        case kCompareEqual: return visit(std::integral_constant<int32_t, kCompareEqual>{});
        case kCompareNotEqual: return visit(std::integral_constant<int32_t, kCompareNotEqual>{});
        case kCompareLess: return visit(std::integral_constant<int32_t, kCompareLess>{});
        case kCompareGreater: return visit(std::integral_constant<int32_t, kCompareGreater>{});
        case kCompareLessOrEqual: return visit(std::integral_constant<int32_t, kCompareLessOrEqual>{});
        case kCompareGreaterOrEqual: return visit(std::integral_constant<int32_t, kCompareGreaterOrEqual>{});
        default: return visit(std::integral_constant<int32_t, -1>{});
    }
}

// A code without a relation fails every comparison.
template <class Lanes>
void selectSpan(int32_t op, float const* a, float const* b, float const* t, float const* f, float* out, int32_t n) {
    withCode(op, [&](auto code) {
        if constexpr (code() < 0) {
            // Every sample fails under an unknown code, as CompareSamples answers false, so out is
            // the false input unchanged.
            copySamples(out, f, n);
        } else {
            Lanes::template select<code()>(a, b, t, f, out, n);
        }
    });
}

template <class Lanes>
float holdSpan(int32_t op, float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
    return withCode(op, [&](auto code) {
        if constexpr (code() < 0) {
            // Nothing holds, so the whole span carries the held sample, which is answered
            // unchanged.
            Lanes::fill(out, n, held);
            return held;
        } else {
            return Lanes::template hold<code()>(a, b, t, out, n, held);
        }
    });
}

}  // namespace

void SelectSpan(int32_t op, float const* a, float const* b, float const* t, float const* f, float* out, int32_t n) {
    // The AVX2 check and the flag are read once per span, not once per group.
    if (wideSpans()) return selectSpan<EightLanes>(op, a, b, t, f, out, n);
    selectSpan<FourLanes>(op, a, b, t, f, out, n);
}

float HoldSpan(int32_t op, float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
    if (wideSpans()) return holdSpan<EightLanes>(op, a, b, t, out, n, held);
    return holdSpan<FourLanes>(op, a, b, t, out, n, held);
}

bool AllowWideSpans(bool allow) {
#if VOK_COMPARE_HAVE_AVX2
    // Answers the setting before, so a test can restore it.
    return wideAllowed.exchange(allow);
#else
    (void)allow;
    // With no AVX2 routines there is nothing to allow; false is answered whatever is passed.
    return false;
#endif
}

void CompareMidiRoute::offer(MidiOutPin& out, bool fromTrueInput, bool result, bool useFalse,
                             unsigned char const* bytes, int32_t size) {
    // Follows first, so a selection change from this group of events ends the old notes before
    // this message is judged.
    follow(out, result, useFalse, -1);
    // kNone matches neither input, so while the result fails and UseFalse is clear every message
    // is dropped.
    if (selected_ != (fromTrueInput ? Input::kTrue : Input::kFalse)) return;
    // Tracked before it is sent, so a later route change ends this note too.
    held_.track(bytes, size);
    out.send(bytes, size, -1);
}

void CompareMidiRoute::follow(MidiOutPin& out, bool result, bool useFalse, int32_t blockPosition) {
    Input const now = Selected(result, useFalse);
    // An unchanged selection sends nothing, so subProcess may call this for every sample.
    if (now == selected_) return;
    // Stored before the note-offs go out; a later follow with the same result and UseFalse finds
    // nothing to do.
    selected_ = now;
    endHeld(out, blockPosition);
}

void CompareMidiRoute::endHeld(MidiOutPin& out, int32_t blockPosition) {
    held_.endAll(HeldNotes::Order::kLastToFirst, [&](HeldNote const& note) {
        // One note-off per held note, on that note's channel and number, at the block position
        // follow was given.
        MidiMessage const off = MidiMessage::CreateNoteOff(note.channel, note.note);
        out.send(off.data, off.size, blockPosition);
    });
}

}  // namespace vok
