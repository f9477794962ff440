#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a character's XP cell decides, apart from any toolkit: it takes digits only, reads as an
// exact whole number from 0 to XPCellRules::MaxXP, and empty means the level's threshold (which
// the face shows as a placeholder). Like a whole-number field its only state is its text, and
// it is never rewritten while the user works in it: only leaving it writes. It does not step:
// XP moves in hundreds and thousands, and the sheet's award is what adds to it.
class XPCellRules {
public:
    /// The largest XP the sheet holds: 10^15 − 1, fifteen digits. Far past any table (level 99
    /// starts at 4,851,000), every XP it reaches plus a share (below 2^38) is exact in a double
    /// (below 2^53), so a face's or a spreadsheet's number for it is the text's exact value.
    static constexpr std::uint64_t MaxXP = 999'999'999'999'999;

    struct Kept {
        std::u16string text; // the typed text without the characters refused
        bool refused;        // whether any was refused
    };
    /// Typed (or pasted, dropped) text through the filter: digits, and the control keys but
    /// Enter (CR, LF), as a whole-number field takes them; anything else is refused.
    static Kept Keep(std::u16string_view typed);

    /// What the text reads as: its value, clamped to MaxXP, or no value for an empty text or
    /// one with anything but digits (which then reads as the level's threshold).
    static std::optional<std::uint64_t> Peek(std::u16string_view text);

    /// Leaving the cell: the text it is rewritten to, if any: the value's plain decimal (no
    /// leading zeros, clamped to MaxXP), or "" for text that does not read.
    static std::vector<std::u16string> Exited(std::u16string_view text);

    /// The decimal text of an XP, as the cell and the results show it.
    static std::u16string Text(std::uint64_t xp);
};
