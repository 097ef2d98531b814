// NoteNames: the names of the 128 MIDI notes, "C-1" (note 0) to "G9" (note 127): the pitch class
// in sharps ("C", "C#", "D", ... "B") followed by the octave, note / 12 - 1, in decimal. One table,
// made at compile time in a wide and an 8-bit form; every name is NUL-terminated, so the views'
// data() can go where a C text is wanted.
// Threading: constant data; Find is a pure function.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/text.h"

namespace vok {

namespace note_names_detail {

inline constexpr int32_t kCount = 128;

template <typename Char>
struct Chars {
    Char text[kCount][5] = {};  // at most four characters ("C#-1") and the NUL
    uint8_t length[kCount] = {};
};

template <typename Char>
constexpr Chars<Char> Build() {
    constexpr char kClasses[12][3] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    Chars<Char> table;
    for (int32_t note = 0; note < kCount; ++note) {
        Char* out = table.text[note];
        int n = 0;
        for (char const* c = kClasses[note % 12]; *c != 0; ++c) out[n++] = Char(*c);
        int const octave = note / 12 - 1;  // -1 .. 9
        if (octave < 0) out[n++] = Char('-');
        out[n++] = Char('0' + (octave < 0 ? -octave : octave));
        table.length[note] = uint8_t(n);
    }
    return table;
}

template <typename Char>
inline constexpr Chars<Char> kChars = Build<Char>();

template <typename Char>
constexpr std::array<std::basic_string_view<Char>, kCount> Views() {
    std::array<std::basic_string_view<Char>, kCount> views{};
    for (int32_t note = 0; note < kCount; ++note)
        views[size_t(note)] = std::basic_string_view<Char>(kChars<Char>.text[note], kChars<Char>.length[note]);
    return views;
}

}  // namespace note_names_detail

struct NoteNames {
    static constexpr int32_t kCount = note_names_detail::kCount;
    // Index = MIDI note number.
    static constexpr std::array<std::wstring_view, kCount> wide = note_names_detail::Views<wchar_t>();
    static constexpr std::array<std::string_view, kCount> narrow = note_names_detail::Views<char>();

    // The first note whose name is the whole text, ASCII case ignored; -1 when none is (no blanks
    // are trimmed, flats and names beyond the table are no names).
    static int32_t Find(std::wstring_view text) {
        for (int32_t note = 0; note < kCount; ++note) {
            std::wstring_view const name = wide[size_t(note)];
            if (text.size() == name.size() && Text::CompareIgnoreCase(text.data(), name.data(), int(name.size())) == 0)
                return note;
        }
        return -1;
    }
};

}  // namespace vok
