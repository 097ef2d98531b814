// Random 32-bit wide text (surrogates, values past U+10FFFF, negative values, NUL) as a formula
// shape: the text is read by the Latin-1 rule, 512 points always come back, none is NaN, and
// they are the points of evaluating the text again at every point, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modules/types/curveblobs.h"
#include "modules/types/formula.h"
#include "modules/sound/formula_shape.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::wstring text(size / 4, L'\0');
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = 0;
        std::memcpy(&unit, data + 4 * i, 4);
        text[i] = wchar_t(unit);
    }

    char text8[vok::kShapeFormulaTextSize];
    int const n = vok::ShapeFormulaText(text.c_str(), text8, sizeof text8);
    Check(n >= 0 && n < vok::kShapeFormulaTextSize && std::strlen(text8) == size_t(n));
    for (int i = 0; i < n; ++i) {
        uint32_t const c = uint32_t(text[size_t(i)]);
        Check(c != 0 && text8[i] == (c <= 0xFF ? char(c) : '?'));
    }

    float points[vok::kShapePoints + 1];
    points[vok::kShapePoints] = 12345.0f;  // nothing is written past the 512 points
    vok::ComputeShapeFormula(text.c_str(), points);
    Check(points[vok::kShapePoints] == 12345.0f);

    Evaluator ev;
    for (int i = 0; i < vok::kShapePoints; ++i) {
        Check(!std::isnan(points[i]));
        double x = (i * 0.001953125 - 0.5) * 10;
        ev.SetValue("x", &x);
        double r = 0;
        ev.Evaluate(text8, &r, nullptr);
        float const want = float((std::isnan(r) ? 0.0 : r) * 0.1);
        Check(std::memcmp(&want, &points[i], sizeof want) == 0);
    }

    MpBlob const blob = vok::ShapeFormulaBlob(text);
    Check(blob.getSize() == 12 + 4 * vok::kShapePoints);
    Check(std::memcmp(blob.getData() + 12, points, sizeof(float) * vok::kShapePoints) == 0);
    return 0;
}
