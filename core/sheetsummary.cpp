/*
 * Turns a party sheet into chat text by evaluating it afresh. The sheet's rows are copied into the
 * evaluator's own types, EvaluateSheet works out shares, errors and total, and the text is built
 * from both sides. Groups, characters and results are matched by index, so the copies must keep
 * the sheet's order and length.
 */
#include "core/sheetsummary.h"

#include "conversions/intconversion.h"
#include "core/generate.h"
#include "core/namecellrules.h"

#include <vector>

namespace {

// A text as a chat can take it: what a name may hold, "…" where it was cut.
std::u16string Plain(std::u16string_view text)
{
    const NameCellRules::Kept kept = NameCellRules::Keep(text);
    // Comparing with a Keep whose limit is the whole text tells a cut from mere filtering: dropped
    // control characters shorten both results alike and earn no ellipsis.
    if (kept.text.size() < NameCellRules::Keep(text, text.size()).text.size())
        return kept.text + u"\u2026";
    return kept.text;
}

std::u16string_view Trimmed(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string_view::npos)
        return {};
    // For "  2 " first and last are both 2, so the length is 2 + 1 - 2 = 1.
    return text.substr(first, text.find_last_not_of(u' ') + 1 - first);
}

} // namespace

std::u16string SheetSummary(const SheetFile& sheet)
{
    std::vector<SheetCharacter> characters;
    for (const SheetFileCharacter& c : sheet.characters)
        characters.push_back({c.level, c.xp, c.present});
    std::vector<SheetGroup> groups;
    for (const SheetFileGroup& g : sheet.groups)
        groups.push_back({g.count, ReadChallengeRating(g.challengeRating, g.separator)});
    const SheetResult result = EvaluateSheet(characters, groups, sheet.oneLevel);

    std::u16string text = u"Encounter: ";
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g != 0)
            text += u", ";
        // Shows the count as a number within the field's range, not the typed text.
        text += IntToStr(WholeNumberField.CheckValue(WholeNumberField.PeekValue(groups[g].count)));
        text += u" at CR " + Plain(Trimmed(sheet.groups[g].challengeRating));
    }
    text += u'\n';
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const SheetCharacterResult& r = result.characters[i];
        const std::u16string& name = sheet.characters[i].name;
        text += name.empty() ? u"Character " + IntToStr(static_cast<int>(i + 1)) : Plain(name);
        text += u", level " + IntToStr(r.level) + u": ";
        if (!characters[i].present) {
            text += u"absent";
        } else if (r.error) {
            // The error is an index into the result's list of messages.
            text += Plain(result.errors[*r.error].message);
        } else if (r.share) {
            // Only the share is tested here, so xpAfter and levelAfter must be set whenever it is.
            text += u"share " + *r.share + u", new total " + *r.xpAfter;
            if (*r.levelAfter > r.level)
                text += u", reaches level " + IntToStr(*r.levelAfter);
        }
        text += u'\n';
    }
    if (result.total)
        text += u"Total awarded: " + *result.total + u"\n";
    return text;
}
