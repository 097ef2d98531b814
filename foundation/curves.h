// Process-wide response curves that turn a 0..1 control into a time, a gain or a position:
//
//   LookupTableExp    exponential time curve, 0 at index 0 to 1 at index 512
//   LookupTableDb     decibel-law gain: 0 at index 0, -35 dB at index 2/9 of the way up, then
//                     straight in decibels to 0 dB (1.0) at index 512
//   LookupTableDbAdj  adjusted decibels: 0.1 at index 0, 1.0 at 256, 10 at 512
//   LookupTableSqr    square root
//   LookupTableSin    quarter sine
//
// Each table has kEntries floats, computed in single precision. A user calls the builder of
// every table it reads (in its constructor or open) before reading it; the first call builds
// the table, once, whichever thread comes first, and every caller returns only when it is
// complete. A control value v reads the entry nearest to clamp(v, 0, 1) x 511 (NaN reads
// entry 0); entries 512 and 513 continue the curve for copies and interpolating readers.
#pragma once

#include "foundation/numeric.h"
#include "foundation/storage.h"

#include <atomic>
#include <cstdint>

namespace vok {

class VuravidarCurve {
public:
    static constexpr int kEntries = 514;

    class LookupTable : public Buffer<float> {
    public:
        LookupTable() : Buffer<float>(0, 4) {}

        bool IsInitialized() const { return initialized_.load(std::memory_order_acquire); }
        void SetInitialized() { initialized_.store(true, std::memory_order_release); }

        // The entry for a control value (see Index); 0 while the table is not built.
        float Lookup(double v) const { return IsInitialized() ? Items()[Index(v)] : 0.0f; }

    private:
        std::atomic<bool> initialized_{false};
    };

    // Index 0 .. 511 of a control value: nearest(clamp(v, 0, 1) x 511), NaN giving 0.
    static int32_t Index(double v) { return UnitToIndex(v, 512); }

    static LookupTable LookupTableExp;
    static LookupTable LookupTableDb;
    static LookupTable LookupTableDbAdj;
    static LookupTable LookupTableSqr;
    static LookupTable LookupTableSin;

    static void BuildTableExp();
    static void BuildTableDb();
    static void BuildTableDbAdj();
    static void BuildTableSqr();
    static void BuildTableSin();
};

}  // namespace vok
