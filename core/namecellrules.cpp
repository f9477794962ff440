/*
 * Filters text down to the characters a name may hold. A control character or lone surrogate is
 * dropped and the scan goes on, while reaching the limit ends it; IsValid accepts just the text
 * from which the same filter drops nothing.
 */
#include "core/namecellrules.h"

namespace {

bool IsHigh(char16_t c)
{
    return c >= 0xd800 && c <= 0xdbff;
}

bool IsLow(char16_t c)
{
    return c >= 0xdc00 && c <= 0xdfff;
}

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

} // namespace

NameCellRules::Kept NameCellRules::Keep(std::u16string_view text, std::size_t maxCharacters)
{
    Kept kept{{}, false};
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const bool pair = IsHigh(c) && i + 1 < text.size() && IsLow(text[i + 1]);
        if (IsControl(c) || (!pair && (IsHigh(c) || IsLow(c)))) {
            kept.refused = true;
            continue;
        }
        // Tested only when another acceptable character arrives, so a text of exactly the limit
        // isn't refused; a surrogate pair counts once.
        if (characters == maxCharacters) {
            kept.refused = true;
            break;
        }
        ++characters;
        kept.text += c;
        if (pair)
            kept.text += text[++i];
    }
    return kept;
}

bool NameCellRules::IsValid(std::u16string_view text)
{
    return !Keep(text).refused;
}
