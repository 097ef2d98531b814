#include "modules/logic/compare_steps.h"

#include <algorithm>
#include <cstring>

#include "foundation/midimessage.h"
#include "modules/conversion/vec4.h"

namespace vok {

namespace {

// One relation, for four samples at a time (a mask) and for one.
template <int32_t Op>
struct Relation {
    static Float4 mask(Float4 a, Float4 b) {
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
    static bool holds(float a, float b) { return CompareSamples(Op, a, b); }
};

// The lanes of a mask as four bits, lane 0 lowest.
inline int maskBits(Float4 m) {
#if VOK_VEC4_SSE2
    return _mm_movemask_ps(m.v);
#else
    int bits = 0;
    for (int k = 0; k < 4; ++k) bits |= (std::bit_cast<uint32_t>(m.lane[k]) >> 31) << k;
    return bits;
#endif
}

template <int32_t Op>
void selectSamples(float const* a, float const* b, float const* t, float const* f, float* out, int32_t n) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4)
        store4(out + i, select4(Relation<Op>::mask(load4(a + i), load4(b + i)), load4(t + i), load4(f + i)));
    for (; i < n; ++i) out[i] = Relation<Op>::holds(a[i], b[i]) ? t[i] : f[i];
}

// Groups of four in which the relation holds throughout, or nowhere, take one store; only the
// groups where it changes go sample by sample.
template <int32_t Op>
float holdSamples(float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        int const bits = maskBits(Relation<Op>::mask(load4(a + i), load4(b + i)));
        if (bits == 0xF) {
            held = t[i + 3];
            store4(out + i, load4(t + i));
        } else if (bits == 0) {
            store4(out + i, splat4(held));
        } else {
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

void copySamples(float* out, float const* in, int32_t n) {
    if (n > 0 && out != in) std::memmove(out, in, size_t(n) * sizeof(float));
}

}  // namespace

void SelectSpan(int32_t op, float const* a, float const* b, float const* t, float const* f, float* out, int32_t n) {
    switch (op) {
        case kCompareEqual: return selectSamples<kCompareEqual>(a, b, t, f, out, n);
        case kCompareNotEqual: return selectSamples<kCompareNotEqual>(a, b, t, f, out, n);
        case kCompareLess: return selectSamples<kCompareLess>(a, b, t, f, out, n);
        case kCompareGreater: return selectSamples<kCompareGreater>(a, b, t, f, out, n);
        case kCompareLessOrEqual: return selectSamples<kCompareLessOrEqual>(a, b, t, f, out, n);
        case kCompareGreaterOrEqual: return selectSamples<kCompareGreaterOrEqual>(a, b, t, f, out, n);
        default: return copySamples(out, f, n);  // no relation: every comparison fails
    }
}

float HoldSpan(int32_t op, float const* a, float const* b, float const* t, float* out, int32_t n, float held) {
    switch (op) {
        case kCompareEqual: return holdSamples<kCompareEqual>(a, b, t, out, n, held);
        case kCompareNotEqual: return holdSamples<kCompareNotEqual>(a, b, t, out, n, held);
        case kCompareLess: return holdSamples<kCompareLess>(a, b, t, out, n, held);
        case kCompareGreater: return holdSamples<kCompareGreater>(a, b, t, out, n, held);
        case kCompareLessOrEqual: return holdSamples<kCompareLessOrEqual>(a, b, t, out, n, held);
        case kCompareGreaterOrEqual: return holdSamples<kCompareGreaterOrEqual>(a, b, t, out, n, held);
        default:
            if (n > 0) std::fill_n(out, n, held);
            return held;
    }
}

void CompareMidiRoute::offer(MidiOutPin& out, bool fromTrueInput, bool result, bool useFalse,
                             unsigned char const* bytes, int32_t size) {
    follow(out, result, useFalse, -1);
    if (selected_ != (fromTrueInput ? Input::kTrue : Input::kFalse)) return;
    held_.track(bytes, size);
    out.send(bytes, size, -1);
}

void CompareMidiRoute::follow(MidiOutPin& out, bool result, bool useFalse, int32_t blockPosition) {
    Input const now = Selected(result, useFalse);
    if (now == selected_) return;
    selected_ = now;
    endHeld(out, blockPosition);
}

void CompareMidiRoute::endHeld(MidiOutPin& out, int32_t blockPosition) {
    held_.endAll(HeldNotes::Order::kLastToFirst, [&](HeldNote const& note) {
        MidiMessage const off = MidiMessage::CreateNoteOff(note.channel, note.note);
        out.send(off.data, off.size, blockPosition);
    });
}

}  // namespace vok
