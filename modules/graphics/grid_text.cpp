/*
 * Maps the nine-position grid to text and paragraph alignments, and builds the bold text format
 * that the button caption uses.
 */
#include "modules/graphics/grid_text.h"

#include "platform/gmpi/utf8.h"

namespace vok::gfx {

using GmpiDrawing::ParagraphAlignment;
using GmpiDrawing::TextAlignment;

std::optional<GridAlignment> GridPlace(int32_t position) {
    if (position < 0 || position > 8) return std::nullopt;
    static constexpr TextAlignment kColumns[] = {TextAlignment::Leading, TextAlignment::Center,
                                                 TextAlignment::Trailing};
    static constexpr ParagraphAlignment kRows[] = {ParagraphAlignment::Near, ParagraphAlignment::Center,
                                                   ParagraphAlignment::Far};
    // Example: position 5 gives column 2 (Trailing) and row 1 (Center).
    return GridAlignment{kColumns[position % 3], kRows[position / 3]};
}

GmpiDrawing::TextFormat BoldGridFormat(GmpiDrawing::Graphics_base& g, std::wstring const& family, float size,
                                       bool wrap, int32_t position) {
    constexpr int32_t kBold = 700;
    constexpr int32_t kNormalStyle = 0;
    constexpr int32_t kNormalStretch = 5;
    GmpiDrawing::TextFormat format =
        g.GetFactory().CreateTextFormat(gmpi::ToUtf8(family), kBold, kNormalStyle, kNormalStretch, size);
    // A null format goes back unchanged; callers check isNull before drawing.
    if (format.isNull()) return format;
    format.SetWordWrapping(wrap ? GmpiDrawing::WordWrapping::Wrap : GmpiDrawing::WordWrapping::NoWrap);
    // An out-of-range position leaves the format's own alignment.
    if (auto place = GridPlace(position)) {
        format.SetTextAlignment(place->text);
        format.SetParagraphAlignment(place->paragraph);
    }
    return format;
}

}  // namespace vok::gfx
