// The party sheet's decisions: mixed rows worked out by hand, the identity with Generate over
// random uniform sheets, the award and its undo, and the XP and name cells.
#include "conversions/errortext.h"
#include "core/generate.h"
#include "core/namecellrules.h"
#include "core/sheet.h"
#include "core/sheetsummary.h"
#include "core/xpcellrules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;
using Texts = std::vector<std::u16string>;

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end()); // ASCII in these tests
}

std::string Shown(const std::optional<std::u16string>& text)
{
    return text ? Narrow(*text) : "(none)";
}

SheetGroup Group(std::u16string count, std::u16string_view cr, char16_t separator = u'.')
{
    return {std::move(count), ReadChallengeRating(cr, separator)};
}

SheetCharacter Character(std::u16string level, std::u16string xp = u"", bool present = true)
{
    return {std::move(level), std::move(xp), present};
}

// What a row shows, in one line, so a table's failure reads as the sheet would.
std::string Row(const SheetResult& result, std::size_t i)
{
    const SheetCharacterResult& r = result.characters[i];
    std::string line = "level " + std::to_string(r.level) + " placeholder " +
                       Narrow(r.placeholder) + " encounter " + Shown(r.encounter) + " share " +
                       Shown(r.share) + " xp " + Shown(r.xpAfter) + " level after " +
                       (r.levelAfter ? std::to_string(*r.levelAfter) : "(none)") +
                       (r.capped ? " capped" : "");
    if (r.error) {
        const SheetError& e = result.errors.at(*r.error);
        line += " error in group " + std::to_string(e.group) + (e.reading ? " (reading): " : ": ") +
                Narrow(e.message);
    }
    return line;
}

// Catches a share divided by all rows instead of those present, a level's encounter taken from
// another level, a share that rounds, the cap missed or misplaced, an error from the wrong
// group or in the wrong order within one, and a total or Award offered over a failing share.
// Levels 1 and 5 against 4 monsters at CR 0.5 and 1 at CR 2: level 1 gets 4 × 150 + 600 =
// 1200, level 5 gets 4 × trunc(150 − 18·1.5²) + 600 (no penalty at exactly 3) = 4 × 109 + 600 =
// 1036; three present share 400 and 345 (345.33 truncated).
TEST(Sheet, MixedRowsByHand)
{
    const std::vector<SheetGroup> mixed = {Group(u"4", u"0,5", u','), Group(u"1", u"2")};
    SheetResult r =
        EvaluateSheet(std::vector{Character(u"1"), Character(u"5"), Character(u"5", u"14900"),
                                  Character(u"1", u"", false), Character(u"1", u"999")},
                      mixed, true);
    EXPECT_EQ(Row(r, 0), "level 1 placeholder 0 encounter 1200 share 300 xp 300 level after 1");
    EXPECT_EQ(Row(r, 1),
              "level 5 placeholder 10000 encounter 1036 share 259 xp 10259 level after 5");
    EXPECT_EQ(Row(r, 2),
              "level 5 placeholder 10000 encounter 1036 share 259 xp 15159 level after 6");
    EXPECT_EQ(Row(r, 3), "level 1 placeholder 0 encounter (none) share (none) xp (none) level "
                         "after (none)");
    EXPECT_EQ(Row(r, 4), "level 1 placeholder 0 encounter 1200 share 300 xp 1299 level after 2");
    EXPECT_EQ(Shown(r.total), "1118");
    EXPECT_TRUE(r.awardable);

    // Three present: the share truncates.
    r = EvaluateSheet(std::vector{Character(u"1"), Character(u"5"), Character(u"5")}, mixed, true);
    EXPECT_EQ(Row(r, 1),
              "level 5 placeholder 10000 encounter 1036 share 345 xp 10345 level after 5");
    EXPECT_EQ(Shown(r.total), "1090");

    // The largest sum: 99 groups of 99 at CR 107 against level 1, 2,125,568,412 a group.
    const std::vector<SheetGroup> largest(99, Group(u"99", u"107"));
    r = EvaluateSheet(std::vector{Character(u"1")}, largest, true);
    EXPECT_EQ(Row(r, 0), "level 1 placeholder 0 encounter 210431272788 share 210431272788 xp "
                         "2999 level after 2 capped");
    r = EvaluateSheet(std::vector{Character(u"1", u"999999999999000")}, largest, false);
    EXPECT_EQ(Row(r, 0), "level 1 placeholder 0 encounter 210431272788 share 210431272788 xp "
                         "999999999999999 level after 99");

    // The first CR whose 99 monsters overflow at level 1 (not at level 5), then a refused CR:
    // level 1 fails at the overflow, level 5 at the refusal; nothing is awardable.
    const std::vector<SheetGroup> failing = {Group(u"1", u"1"), Group(u"99", u"107.36341857910156"),
                                             Group(u"1", u"x"), Group(u"1", u"1e39")};
    r = EvaluateSheet(std::vector{Character(u"1"), Character(u"5"), Character(u"1")}, failing,
                      true);
    const std::string overflow = " encounter (none) share (none) xp (none) level after (none) "
                                 "error in group 1: The encounter's total XP is out of range: "
                                 "21691755 XP times 99 does not fit a whole number.";
    EXPECT_EQ(Row(r, 0), "level 1 placeholder 0" + overflow);
    EXPECT_EQ(Row(r, 2), "level 1 placeholder 0" + overflow);
    EXPECT_EQ(Row(r, 1), "level 5 placeholder 10000 encounter (none) share (none) xp (none) "
                         "level after (none) error in group 2 (reading): 'x' is not a valid "
                         "floating point value.");
    EXPECT_EQ(r.errors.size(), 2u) << "each failure once";
    EXPECT_FALSE(r.total);
    EXPECT_FALSE(r.awardable);
    EXPECT_FALSE(Award(std::vector{Character(u"1")}, failing, true));

    // The award's range comes before the total's, and a refused CR before a later overflow.
    r = EvaluateSheet(std::vector{Character(u"1")},
                      std::vector{Group(u"1", u"1e39"), Group(u"99", u"200")}, true);
    EXPECT_EQ(Narrow(r.errors.at(0).message), "The challenge rating is too large or not a number.");
    // An absent character's failure holds nothing back; nobody present holds Award back.
    r = EvaluateSheet(std::vector{Character(u"1", u"", false), Character(u"5")}, failing, true);
    EXPECT_FALSE(r.characters[0].error);
    r = EvaluateSheet(std::vector{Character(u"1", u"", false)}, mixed, true);
    EXPECT_FALSE(r.awardable);
    EXPECT_FALSE(r.total);
}

// Texts a whole-number field's reading, the separators and a CR reach in the calculator.
class Sheets {
public:
    explicit Sheets(unsigned seed) : random_(seed) {}

    std::u16string WholeNumber()
    {
        static const char16_t* const odd[] = {u"",  u"abc", u" 5",  u"5 ",  u"007",         u"$10",
                                              u"0", u"-3",  u"150", u"1,5", u"99999999999", u"+7"};
        if (Pick(4) == 0)
            return odd[Pick(std::size(odd))];
        return Ascii(std::to_string(1 + Pick(99)));
    }

    std::u16string ChallengeRating(char16_t separator)
    {
        static const char16_t* const odd[] = {
            u"",          u"x",       u"+", u"e5",  u"1 2", u"1e39", u"-1e39", u"1e5000",
            u"4.0000001", u"  2.5  ", u".", u"0.5", u"0,5", u"-2",   u"1e1"};
        switch (Pick(6)) {
        case 0:
            return odd[Pick(std::size(odd))];
        case 1: // past CR 107, where 99 monsters pass 32 bits at low levels
            return Decimal(100 + Pick(500), Pick(1000), separator);
        default:
            return Decimal(Pick(40), Pick(1000), separator);
        }
    }

    std::size_t Pick(std::size_t n)
    {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
    }

private:
    static std::u16string Ascii(const std::string& text) { return {text.begin(), text.end()}; }

    std::u16string Decimal(std::size_t whole, std::size_t thousandths, char16_t separator)
    {
        std::u16string text = Ascii(std::to_string(whole));
        if (Pick(2)) {
            text += separator;
            text += Ascii(std::to_string(1000 + thousandths).substr(1));
        }
        return text;
    }

    std::mt19937 random_;
};

// Generate's fields, recording its panels.
class RecordingFields final : public Fields {
public:
    explicit RecordingFields(Texts texts) : texts_(std::move(texts)) {}
    std::u16string Text(Field field) const override { return texts_[static_cast<int>(field)]; }
    void SetText(Field field, std::u16string_view text) override
    {
        texts_[static_cast<int>(field)] = text;
    }
    void SetPanel(Panel panel, std::u16string_view caption) override
    {
        panels_[static_cast<int>(panel)] = caption;
    }
    std::optional<std::u16string> panels_[2];

private:
    Texts texts_;
};

// Catches any difference between a uniform sheet and the calculator: a reading, a rounding, a
// clamp or a division of its own, an error's text or order that is not Generate's. Each field
// is left first, as the button leaves the focused one; the sheet reads the texts as typed.
TEST(Sheet, UniformSheetIsGenerate)
{
    Sheets sheets(20270105);
    int errors = 0;
    for (int run = 0; run < 10000; ++run) {
        const char16_t separator = sheets.Pick(3) == 0 ? u',' : u'.';
        Texts typed = {sheets.WholeNumber(), sheets.WholeNumber(), sheets.WholeNumber(),
                       sheets.ChallengeRating(separator)};
        Texts left = typed;
        for (int f = 0; f < 3; ++f) {
            for (const std::u16string& write : WholeNumberField.Exited(typed[f]))
                left[f] = write;
        }
        RecordingFields fields(left);
        std::optional<std::u16string> error;
        try {
            Generate(fields, separator);
        } catch (...) {
            error = CurrentErrorText(Abort::Silent);
        }

        const int party = WholeNumberField.PeekValue(left[0]);
        std::vector<SheetCharacter> characters;
        for (int i = 0; i < party; ++i) {
            if (sheets.Pick(4) == 0) // an absent character, at any level, changes nothing
                characters.push_back(Character(sheets.WholeNumber(), u"", false));
            characters.push_back(Character(typed[1]));
        }
        const SheetResult r =
            EvaluateSheet(characters, std::vector{Group(typed[2], typed[3], separator)}, true);
        const std::string where = "run " + std::to_string(run) + ": P " + Narrow(typed[0]) +
                                  ", L " + Narrow(typed[1]) + ", M " + Narrow(typed[2]) + ", CR " +
                                  Narrow(typed[3]);
        for (std::size_t i = 0; i < characters.size(); ++i) {
            if (!characters[i].present)
                continue;
            const SheetCharacterResult& c = r.characters[i];
            ASSERT_EQ(Shown(c.encounter), Shown(error ? std::nullopt : fields.panels_[0])) << where;
            ASSERT_EQ(Shown(c.share), Shown(error ? std::nullopt : fields.panels_[1])) << where;
            ASSERT_EQ(Shown(c.error ? std::optional(r.errors[*c.error].message) : std::nullopt),
                      Shown(error))
                << where;
        }
        errors += error ? 1 : 0;
    }
    // Both kinds of outcome are well represented, or the identity says little.
    EXPECT_GT(errors, 1000);
    EXPECT_LT(errors, 9000);
}

struct UndoCase {
    const char* name;
    SheetCharacter now;                 // the cells when undo is asked for
    std::optional<CharacterCells> back; // what undo gives
};

// Catches an undo that takes back more or less than was added, restores a level the user has
// changed since, leaves "0" where the cell was empty, or applies a record to other rows.
TEST(Sheet, AwardAndUndo)
{
    const std::vector<SheetGroup> groups = {Group(u"1", u"5")};
    // Level 1 against CR 5 is 2,652, 1,326 each for the two present: 0 → 1326 and
    // 1500 → 2826, both level 2.
    const std::vector before = {Character(u"1"), Character(u"1", u"1500"),
                                Character(u"4", u"", false)};
    const std::optional<AwardResult> award = Award(before, groups, true);
    ASSERT_TRUE(award);
    ASSERT_EQ(award->characters.size(), 3u);
    EXPECT_EQ(Narrow(award->characters[0]->xp), "1326");
    EXPECT_EQ(Narrow(award->characters[0]->level), "2");
    EXPECT_EQ(Narrow(award->characters[1]->xp), "2826");
    EXPECT_FALSE(award->characters[2]);
    const AwardedCharacter& first = *award->record.characters[0];
    EXPECT_EQ(Narrow(first.xpBefore), "");
    EXPECT_EQ(first.added, 1326u);
    EXPECT_EQ(first.levelBefore, 1);
    EXPECT_EQ(first.levelAfter, 2);
    EXPECT_FALSE(award->record.characters[2]);

    const UndoCase cases[] = {
        {"Untouched", Character(u"2", u"1326"), CharacterCells{u"", u"1"}},
        {"XPEdited", Character(u"2", u"2000"), CharacterCells{u"674", u"1"}},
        {"XPEditedBelowAdded", Character(u"2", u"1000"), CharacterCells{u"0", u"1"}},
        {"LevelEdited", Character(u"7", u"1326"), CharacterCells{u"", u"7"}},
        {"LevelTypedAsItReads", Character(u"02", u"1326"), CharacterCells{u"", u"1"}},
    };
    for (const UndoCase& c : cases) {
        const std::vector now = {c.now, Character(u"2", u"2826"), Character(u"4", u"", false)};
        const auto undo = UndoAward(now, award->record);
        ASSERT_TRUE(undo) << c.name;
        EXPECT_EQ(Narrow((*undo)[0]->xp), Narrow(c.back->xp)) << c.name;
        EXPECT_EQ(Narrow((*undo)[0]->level), Narrow(c.back->level)) << c.name;
        EXPECT_EQ(Narrow((*undo)[1]->xp), "1500") << c.name;
        EXPECT_FALSE((*undo)[2]) << c.name;
    }
    // A row added or removed since: the record no longer fits.
    EXPECT_FALSE(UndoAward(std::vector{Character(u"2", u"1326")}, award->record));
    AwardRecord damaged = award->record;
    damaged.characters[0]->levelBefore = 0;
    EXPECT_FALSE(UndoAward(before, damaged));
}

// Catches a capped share shown but not awarded, and XP held back counted as added.
TEST(Sheet, CappedAwardRecordsWhatWasAdded)
{
    const auto award =
        Award(std::vector{Character(u"1", u"1500")}, std::vector{Group(u"1", u"5")}, true);
    ASSERT_TRUE(award);
    EXPECT_EQ(Narrow(award->characters[0]->xp), "2999");
    EXPECT_EQ(award->record.characters[0]->added, 1499u);
    const auto uncapped =
        Award(std::vector{Character(u"1", u"1500")}, std::vector{Group(u"1", u"5")}, false);
    EXPECT_EQ(Narrow(uncapped->characters[0]->xp), "4152");
    EXPECT_EQ(Narrow(uncapped->characters[0]->level), "3");
}

struct CellCase {
    std::u16string_view text;
    std::u16string_view kept;
    bool refused;
};

// Catches a letter, a sign or a separator let into the XP cell, Backspace refused, and a name
// cut inside a surrogate pair or keeping a control character.
TEST(Cells, KeyFilters)
{
    const CellCase xp[] = {{u"1205", u"1205", false}, {u"1,205", u"1205", true},
                           {u"-5", u"5", true},       {u"1e5", u"15", true},
                           {u"\b", u"\b", false},     {u"12\r", u"12", true},
                           {u"\u0665", u"", true},    {u" 7", u"7", true}};
    for (const CellCase& c : xp) {
        const XPCellRules::Kept kept = XPCellRules::Keep(c.text);
        EXPECT_EQ(kept.text, c.kept) << Narrow(std::u16string(c.text));
        EXPECT_EQ(kept.refused, c.refused) << Narrow(std::u16string(c.text));
    }
    const std::u16string hundred(100, u'a');
    const CellCase names[] = {{u"Aria", u"Aria", false},
                              {u"Ari\u0000a"sv, u"Aria", true},
                              {u"tab\there", u"tabhere", true},
                              {u"\u0085x", u"x", true},
                              {u"lone \xd800 high", u"lone  high", true},
                              {u"lone \xdc00 low", u"lone  low", true},
                              {u"\U0001F409 wyrm", u"\U0001F409 wyrm", false},
                              {u"<b>&amp;</b>", u"<b>&amp;</b>", false}};
    for (const CellCase& c : names) {
        const NameCellRules::Kept kept = NameCellRules::Keep(c.text);
        EXPECT_EQ(kept.text, c.kept);
        EXPECT_EQ(kept.refused, c.refused);
    }
    EXPECT_FALSE(NameCellRules::Keep(hundred).refused);
    EXPECT_EQ(NameCellRules::Keep(hundred + u"b").text, hundred);
    // A pair is one character, and the cut never splits one.
    const std::u16string dragons = [] {
        std::u16string text;
        for (int i = 0; i < 101; ++i)
            text += u"\U0001F409";
        return text;
    }();
    EXPECT_EQ(NameCellRules::Keep(dragons).text, dragons.substr(0, 200));
    EXPECT_TRUE(NameCellRules::Keep(dragons).refused);
}

// Catches an XP read that wraps, treats "0" as empty, or rewrites a cell that reads as it shows.
TEST(Cells, XPReadAndLeave)
{
    EXPECT_EQ(XPCellRules::Peek(u""), std::nullopt);
    EXPECT_EQ(XPCellRules::Peek(u"12a"), std::nullopt);
    EXPECT_EQ(XPCellRules::Peek(u"0"), 0u);
    EXPECT_EQ(XPCellRules::Peek(u"000190000"), 190000u);
    EXPECT_EQ(XPCellRules::Peek(u"999999999999999"), XPCellRules::MaxXP);
    EXPECT_EQ(XPCellRules::Peek(u"1000000000000000"), XPCellRules::MaxXP);
    EXPECT_EQ(XPCellRules::Peek(std::u16string(4'000'000, u'9')), XPCellRules::MaxXP);
    EXPECT_EQ(XPCellRules::Peek(u"18446744073709551617"), XPCellRules::MaxXP);
    EXPECT_EQ(XPCellRules::Exited(u"1500"), Texts{});
    EXPECT_EQ(XPCellRules::Exited(u""), Texts{});
    EXPECT_EQ(XPCellRules::Exited(u"0"), Texts{});
    EXPECT_EQ(XPCellRules::Exited(u"007"), Texts{u"7"});
    EXPECT_EQ(XPCellRules::Exited(u"000"), Texts{u"0"});
    EXPECT_EQ(XPCellRules::Exited(u"12a"), Texts{u""});
    EXPECT_EQ(XPCellRules::Exited(u"99999999999999999999"), Texts{u"999999999999999"});
    // Typing in the cell: results read the value it will have.
    const SheetResult r = EvaluateSheet(std::vector{Character(u"150", u"007")},
                                        std::vector{Group(u"0", u"1")}, false);
    EXPECT_EQ(r.characters[0].level, 99);
    EXPECT_EQ(Shown(r.characters[0].encounter), "1");
    EXPECT_EQ(Shown(r.characters[0].xpAfter), "8");
}

// Catches a summary that is not what the sheet shows: a row's share, total or level reached,
// an absent or failing character, a CR read with the wrong separator, or a pasted CR's control
// characters and millions of digits carried into the chat.
TEST(Sheet, Summary)
{
    SheetFile sheet;
    sheet.characters = {{u"Aria", u"5", u"", true},
                        {u"", u"1", u"999", true},
                        {u"Bram", u"5", u"", false},
                        {u"", u"5", u"14900", true},
                        {u"Cato", u"1", u"", true}};
    sheet.groups = {{u"4", u" 0,5 ", u','}, {u"1", u"2", u'.'}};
    EXPECT_EQ(Narrow(SheetSummary(sheet)),
              "Encounter: 4 at CR 0,5, 1 at CR 2\n"
              "Aria, level 5: share 259, new total 10259\n"
              "Character 2, level 1: share 300, new total 1299, reaches level 2\n"
              "Bram, level 5: absent\n"
              "Character 4, level 5: share 259, new total 15159, reaches level 6\n"
              "Cato, level 1: share 300, new total 300\n"
              "Total awarded: 1118\n");
    sheet.characters = {{u"", u"1", u"0", true}};
    const std::u16string pasted =
        std::u16string(u"x\u0000\xd800"sv) + std::u16string(4'000'000, u'9');
    sheet.groups = {{u"99", u"107.36341857910156", u'.'}, {u"x", pasted, u'.'}};
    const std::u16string shown = u"x" + std::u16string(99, u'9') + u"\u2026";
    EXPECT_EQ(SheetSummary(sheet),
              u"Encounter: 99 at CR 107.36341857910156, 1 at CR " + shown +
                  u"\nCharacter 1, level 1: The encounter's total XP is out of range: 21691755 XP "
                  u"times 99 does not fit a whole number.\n");
    sheet.groups = {{u"1", std::u16string(u"x\u0000"sv), u'.'}};
    EXPECT_EQ(Narrow(SheetSummary(sheet)), "Encounter: 1 at CR x\nCharacter 1, level 1: 'x' is not "
                                           "a valid floating point value.\n");
    sheet.groups = {{u"x", pasted, u'.'}};
    EXPECT_EQ(SheetSummary(sheet), u"Encounter: 1 at CR " + shown + u"\nCharacter 1, level 1: 'x" +
                                       std::u16string(98, u'9') + u"\u2026\n");
}

} // namespace
