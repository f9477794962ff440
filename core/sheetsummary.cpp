#include "core/sheetsummary.h"

#include "conversions/intconversion.h"
#include "core/generate.h"
#include "core/namecellrules.h"

#include <vector>

namespace {

constexpr std::size_t shownCr = 40;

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

    std::u16string text = u"Encounter:";
    for (std::size_t g = 0; g < sheet.groups.size(); ++g) {
        const int count = WholeNumberField.CheckValue(WholeNumberField.PeekValue(groups[g].count));
        // Plain text for a chat: no control character or lone surrogate, and not too long.
        std::u16string cr = NameCellRules::Keep(sheet.groups[g].challengeRating).text;
        if (cr.size() > shownCr) {
            cr.resize(cr[shownCr - 1] >= 0xd800 && cr[shownCr - 1] <= 0xdbff ? shownCr - 1
                                                                             : shownCr);
            cr += u"\u2026";
        }
        text += g == 0 ? u" " : u", ";
        text += IntToStr(count) + (count == 1 ? u" monster of CR " : u" monsters of CR ");
        text += cr;
    }
    if (sheet.groups.empty())
        text += u" no monsters";
    text += u'\n';
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const SheetCharacterResult& r = result.characters[i];
        const std::u16string& name = sheet.characters[i].name;
        text += name.empty() ? u"Character " + IntToStr(static_cast<int>(i + 1)) : name;
        text += u", level " + IntToStr(r.level) + u": ";
        if (!characters[i].present) {
            text += u"absent";
        } else if (r.error) {
            // A refused CR's message repeats the whole text, which the encounter line shows.
            const SheetError& e = result.errors[*r.error];
            text += e.reading ? u"no share (the CR of group " +
                                    IntToStr(static_cast<int>(e.group + 1)) + u" is not a number)"
                              : u"no share (" + e.message + u")";
        } else if (r.share) {
            text += *r.share + u" XP, " + *r.xpAfter + u" in all";
            if (*r.levelAfter > r.level)
                text += u", reaches level " + IntToStr(*r.levelAfter);
            if (r.capped)
                text += u" (one level per award)";
        }
        text += u'\n';
    }
    if (result.total)
        text += u"Total awarded: " + *result.total + u" XP\n";
    return text;
}
