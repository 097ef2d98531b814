// vok::RectF: a rectangle of four 32-bit floats, left, top, right, bottom, in that order. The
// values are kept as given: an inverted or NaN rectangle stays what it is.
// Ownership: a plain value. Threading: a plain value.
#pragma once

namespace vok {

struct RectF {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr RectF() = default;
    constexpr RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

    constexpr float getWidth() const { return right - left; }
    constexpr float getHeight() const { return bottom - top; }

    // Exact comparison of the four floats (a NaN never equals).
    friend constexpr bool operator==(RectF const&, RectF const&) = default;
};

}  // namespace vok
