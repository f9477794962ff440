// The party sheet's reader on any text, and the decisions on whatever sheet it accepts.
// UndefinedBehaviorSanitizer and AddressSanitizer must stay quiet, nothing may escape but
// out of memory, and a sheet read must write back to a text that reads as the same sheet and
// writes the same text again.
//
// Input: the text, as UTF-8 (invalid sequences read as U+FFFD).

#include "core/sheet.h"
#include "core/sheetformat.h"
#include "core/sheetsummary.h"
#include "tests/fuzz/fuzztext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const auto units = Utf8Units(data, size);
        const SheetReading reading = ReadSheet(RawString(units));
        if ((reading.status == SheetReading::Status::Ok) != reading.message.empty())
            __builtin_trap();
        if (reading.status == SheetReading::Status::Damaged && reading.sheet)
            __builtin_trap();
        if (!reading.sheet)
            return 0;
        const SheetFile& sheet = *reading.sheet;
        const auto text = WriteSheet(sheet);
        if (!text)
            __builtin_trap();
        const SheetReading again = ReadSheet(*text);
        if (again.status != SheetReading::Status::Ok || WriteSheet(*again.sheet) != text)
            __builtin_trap();

        std::vector<SheetCharacter> characters;
        for (const SheetFileCharacter& c : sheet.characters)
            characters.push_back({c.level, c.xp, c.present});
        std::vector<SheetGroup> groups;
        for (const SheetFileGroup& g : sheet.groups)
            groups.push_back({g.count, ReadChallengeRating(g.challengeRating, g.separator)});
        const SheetResult result = EvaluateSheet(characters, groups, sheet.oneLevel);
        if (result.characters.size() != characters.size())
            __builtin_trap();
        const auto award = Award(characters, groups, sheet.oneLevel);
        if (award.has_value() != result.awardable)
            __builtin_trap();
        if (sheet.lastAward)
            UndoAward(characters, *sheet.lastAward);
        SheetSummary(sheet);
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
