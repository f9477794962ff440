#include "core/xpcellrules.h"

#include <algorithm>

namespace {

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

XPCellRules::Kept XPCellRules::Keep(std::u16string_view typed)
{
    Kept kept{{}, false};
    kept.text.reserve(typed.size());
    for (char16_t c : typed) {
        // Backspace and the other control keys pass, as in a whole-number field; Enter does not.
        if (IsDigit(c) || (c != u'\r' && c != u'\n' && (c < 0x20 || c == 0x7f)))
            kept.text += c;
        else
            kept.refused = true;
    }
    return kept;
}

std::optional<std::uint64_t> XPCellRules::Peek(std::u16string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit))
        return std::nullopt;
    std::uint64_t value = 0;
    for (char16_t c : text) {
        value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        // Once past MaxXP it stays there: a text of millions of digits reads in one pass.
        if (value > MaxXP)
            return MaxXP;
    }
    return value;
}

std::vector<std::u16string> XPCellRules::Exited(std::u16string_view text)
{
    const std::optional<std::uint64_t> value = Peek(text);
    std::u16string shown = value ? Text(*value) : std::u16string();
    if (shown == text)
        return {};
    return {std::move(shown)};
}

std::u16string XPCellRules::Text(std::uint64_t xp)
{
    std::u16string text;
    do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + xp % 10));
        xp /= 10;
    } while (xp != 0);
    return text;
}
