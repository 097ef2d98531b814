// Text placed on the nine-position grid shared by the list cells and the button caption: values
// 0 to 8 row by row (top left, top centre, top right, middle left ... bottom right); the column
// gives the text alignment (leading, centre, trailing), the row the paragraph alignment (near,
// centre, far). Any other value leaves a format's own alignment (leading, near).
// Ownership: plain functions; the format returned holds its own reference.
// Threading: the user-interface thread, inside OnRender.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/gmpi/drawing.h"

namespace vok::gfx {

struct GridAlignment {
    GmpiDrawing::TextAlignment text;
    GmpiDrawing::ParagraphAlignment paragraph;
    friend bool operator==(GridAlignment const&, GridAlignment const&) = default;
};

// The alignment pair of a grid position, or nothing outside 0..8.
std::optional<GridAlignment> GridPlace(int32_t position);

// A bold format (weight 700, style 0, stretch 5) of the family and size, wrapping words or not,
// aligned by the grid position; null when the factory makes none.
GmpiDrawing::TextFormat BoldGridFormat(GmpiDrawing::Graphics_base& g, std::wstring const& family, float size,
                                       bool wrap, int32_t position);

}  // namespace vok::gfx
