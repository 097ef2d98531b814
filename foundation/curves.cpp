#include "foundation/curves.h"

#include <cmath>
#include <mutex>

namespace vok {

VuravidarCurve::LookupTable VuravidarCurve::LookupTableExp;
VuravidarCurve::LookupTable VuravidarCurve::LookupTableDb;
VuravidarCurve::LookupTable VuravidarCurve::LookupTableDbAdj;
VuravidarCurve::LookupTable VuravidarCurve::LookupTableSqr;
VuravidarCurve::LookupTable VuravidarCurve::LookupTableSin;

namespace {

// i / 512 in single precision (exact).
float Position(int i) { return float(i) * 0.001953125f; }

float ExpEntry(int i) { return 1.0f - (1.0f - std::exp(-3.0f * (1.0f - Position(i)))) * 1.0523957f; }

float DbEntry(int i) {
    if (i == 0) return 0.0f;
    float v = (Position(i) - 1.0f) * 3.8888888f;
    if (v < -3.5f) v = 2.0f * (v + 3.5f) - 3.5f;  // below -35 dB the curve falls twice as steeply
    return std::pow(10.0f, v / 2.0f);
}

float DbAdjEntry(int i) { return std::pow(10.0f, 2.0f * Position(i) - 1.0f); }

float SqrEntry(int i) { return std::sqrt(Position(i)); }

float SinEntry(int i) { return std::sin(float(i) * 1.5707964f / 512.0f); }

// Fills a table once per process; later calls, from any thread, return when it is complete.
void Build(VuravidarCurve::LookupTable& table, std::once_flag& once, float (*entry)(int)) {
    std::call_once(once, [&table, entry] {
        if (!table.AllocateStorage(VuravidarCurve::kEntries)) return;
        table.SetSize(VuravidarCurve::kEntries);
        float* data = table.Items();
        for (int i = 0; i < VuravidarCurve::kEntries; ++i) data[i] = entry(i);
        table.SetInitialized();
    });
}

std::once_flag expOnce, dbOnce, dbAdjOnce, sqrOnce, sinOnce;

}  // namespace

void VuravidarCurve::BuildTableExp() { Build(LookupTableExp, expOnce, ExpEntry); }
void VuravidarCurve::BuildTableDb() { Build(LookupTableDb, dbOnce, DbEntry); }
// All 514 entries, the last two included, so that no reader sees memory never written.
void VuravidarCurve::BuildTableDbAdj() { Build(LookupTableDbAdj, dbAdjOnce, DbAdjEntry); }
void VuravidarCurve::BuildTableSqr() { Build(LookupTableSqr, sqrOnce, SqrEntry); }
void VuravidarCurve::BuildTableSin() { Build(LookupTableSin, sinOnce, SinEntry); }

}  // namespace vok
