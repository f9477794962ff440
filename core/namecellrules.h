#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a character's name cell takes: plain text of at most MaxCharacters characters, with no
// control characters (U+0000 among them) and no lone surrogates, which a screen reader, a chat
// or a file would mangle. A name is optional.
class NameCellRules {
public:
    /// In characters: a surrogate pair counts as one.
    static constexpr std::size_t MaxCharacters = 100;

    struct Kept {
        std::u16string text; // the text without the units refused, cut to MaxCharacters
        bool refused;        // whether anything was dropped or cut
    };
    /// Typed text, or the whole text a change would leave: the control characters and lone
    /// surrogates dropped, then cut after MaxCharacters characters (never inside a pair).
    static Kept Keep(std::u16string_view text, std::size_t maxCharacters = MaxCharacters);

    /// Whether a name is one the cell could hold (Keep would leave it unchanged).
    static bool IsValid(std::u16string_view text);
};
