/*
 * Computes what an award would do to a party sheet, applies it as cell texts, and takes it back.
 * Evaluate does the arithmetic in one pass over the characters, asking Evaluation for the
 * encounter sum at each present character's level. EvaluateSheet returns that pass's result, and
 * Award runs the same pass again, so what is shown and what is awarded agree for the same input.
 * Award also builds the record that UndoAward later compares with the cells as they are then.
 * Characters, result rows and record entries are matched by position alone.
 */
#include "core/sheet.h"

#include "conversions/errortext.h"
#include "conversions/floatconversion.h"
#include "conversions/intconversion.h"
#include "core/generate.h"
#include "number/single.h"
#include "rules/party.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

namespace {

// A level or count as the cell will read once left.
int CellValue(std::u16string_view text)
{
    return WholeNumberField.CheckValue(WholeNumberField.PeekValue(text));
}

std::u16string Decimal(std::int64_t value)
{
    if (value >= 0)
        return XPCellRules::Text(static_cast<std::uint64_t>(value));
    // Appended, not u"-" + text: MinGW's GCC 12 at -O3 takes that for an overlapping copy
    // (-Wrestrict), which warnings as errors stop.
    std::u16string text(1, u'-');
    // Negated as unsigned, since negating the lowest int64 would overflow. For -5 the cast gives
    // 2^64 - 5, and 0 minus that wraps to 5.
    text += XPCellRules::Text(0 - static_cast<std::uint64_t>(value));
    return text;
}

std::uint64_t XPValue(std::u16string_view text, int level)
{
    return XPCellRules::Peek(text).value_or(LevelThreshold(level));
}

// One level's sum against every group: the encounter, or the index of its failure.
struct Outcome {
    std::int64_t encounter = 0;
    std::optional<std::size_t> error;
};

// Writes failures into the result it was given, so that result must outlive it, as must the
// groups.
class Evaluation {
public:
    Evaluation(std::span<const SheetGroup> groups, SheetResult& result)
        : groups_(groups), result_(result)
    {
        // A refused CR still gets an entry here, to keep monsters_ and groups_ on the same index;
        // Sum stops before using it.
        monsters_.reserve(groups.size());
        for (const SheetGroup& group : groups)
            monsters_.push_back({CellValue(group.count), group.challengeRating.value});
    }

    // Each distinct level is summed once: a full sheet has at most 99 of them.
    const Outcome& At(int level)
    {
        std::optional<Outcome>& cached = byLevel_[static_cast<std::size_t>(level)];
        if (!cached)
            cached = Sum(level);
        return *cached;
    }

private:
    // Stops at the first failing group, which leaves a partial sum in `encounter`; check `error`
    // before reading it.
    Outcome Sum(int level)
    {
        Outcome outcome;
        for (std::size_t g = 0; g < groups_.size(); ++g) {
            if (groups_[g].challengeRating.error) {
                outcome.error = ReadingError(g);
                return outcome;
            }
            try {
                outcome.encounter += GroupXP(level, monsters_[g]);
            } catch (const std::bad_alloc&) {
                // Running out of memory is no fault of the sheet: without this, the handler below
                // would turn it into a row's message.
                throw;
            } catch (...) {
                // The index is taken before the push, so it is the new entry's own. An index also
                // stays good when the vector grows.
                outcome.error = result_.errors.size();
                result_.errors.push_back(
                    {g, false, CurrentErrorText(Abort::Silent).value_or(std::u16string())});
                return outcome;
            }
        }
        return outcome;
    }

    // A refused CR is the same failure at every level: its message is kept once.
    std::size_t ReadingError(std::size_t group)
    {
        // One slot is enough for all groups: Sum goes in group order, so any level that gets as
        // far as a refused CR meets the same first one.
        if (!readingError_) {
            readingError_ = result_.errors.size();
            result_.errors.push_back({group, true, *groups_[group].challengeRating.error});
        }
        return *readingError_;
    }

    std::span<const SheetGroup> groups_;
    SheetResult& result_;
    std::vector<MonsterGroup> monsters_;
    // Indexed by level directly: levels run from 1 to 99, so slot 0 stays empty.
    std::array<std::optional<Outcome>, 100> byLevel_{};
    std::optional<std::size_t> readingError_;
};

// The sheet and, for each character present whose share reads, the XP after as a number.
struct Evaluated {
    SheetResult result;
    std::vector<std::uint64_t> xpAfter;
};

Evaluated Evaluate(std::span<const SheetCharacter> characters, std::span<const SheetGroup> groups,
                   bool oneLevel)
{
    Evaluated evaluated;
    SheetResult& result = evaluated.result;
    Evaluation evaluation(groups, result);
    // Counted before the loop because every share is divided by it. ShareXP is reached only for a
    // present character, so it never gets 0.
    const auto present = static_cast<int>(std::count_if(
        characters.begin(), characters.end(), [](const SheetCharacter& c) { return c.present; }));
    result.characters.reserve(characters.size());
    // Absent and failing characters keep a 0 here, so an index means the same character in both
    // lists.
    evaluated.xpAfter.resize(characters.size());
    std::int64_t total = 0;
    bool allRead = true;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const SheetCharacter& character = characters[i];
        // The row is added before the test for presence: an absent character still shows its level
        // and placeholder.
        SheetCharacterResult& row = result.characters.emplace_back();
        row.level = CellValue(character.level);
        row.placeholder = XPCellRules::Text(LevelThreshold(row.level));
        if (!character.present)
            continue;
        const Outcome& outcome = evaluation.At(row.level);
        if (outcome.error) {
            row.error = outcome.error;
            allRead = false;
            continue;
        }
        const std::int64_t share = ShareXP(outcome.encounter, present);
        const Advancement after = Advance(XPValue(character.xp, row.level), row.level,
                                          static_cast<std::uint64_t>(share), oneLevel);
        // The number and the text below both come from this limited value, so Award's subtraction
        // matches what the cell shows.
        const std::uint64_t xp = std::min(after.xp, XPCellRules::MaxXP);
        row.encounter = Decimal(outcome.encounter);
        row.share = Decimal(share);
        row.xpAfter = XPCellRules::Text(xp);
        row.levelAfter =
            static_cast<int>(std::min<std::int64_t>(after.level, WholeNumberField.MaxValue()));
        row.capped = after.capped;
        evaluated.xpAfter[i] = xp;
        total += share;
    }
    // Without groups the sums are 0 and a total is still given, but there is nothing to award.
    if (present > 0 && allRead) {
        result.total = Decimal(total);
        result.awardable = !groups.empty();
    }
    return evaluated;
}

bool IsLevel(int level)
{
    return level >= WholeNumberField.MinValue() && level <= WholeNumberField.MaxValue();
}

} // namespace

ChallengeRating ReadChallengeRating(std::u16string_view text, char16_t decimalSeparator)
{
    try {
        return {RoundToSingle(StrToFloat(text, decimalSeparator)), std::nullopt};
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // The 1 only fills the field; `error` being set is what marks the refusal.
        return {1, CurrentErrorText(Abort::Silent).value_or(std::u16string())};
    }
}

SheetResult EvaluateSheet(std::span<const SheetCharacter> characters,
                          std::span<const SheetGroup> groups, bool oneLevel)
{
    return Evaluate(characters, groups, oneLevel).result;
}

std::optional<AwardResult> Award(std::span<const SheetCharacter> characters,
                                 std::span<const SheetGroup> groups, bool oneLevel)
{
    Evaluated evaluated = Evaluate(characters, groups, oneLevel);
    // Awardable means that every present row was evaluated, so the optionals dereferenced below
    // hold values.
    if (!evaluated.result.awardable)
        return std::nullopt;
    AwardResult award;
    award.characters.resize(characters.size());
    award.record.characters.resize(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const SheetCharacterResult& row = evaluated.result.characters[i];
        if (!characters[i].present)
            continue;
        // `added` is the XP really gained, not the share. If a cell reads 1000 and a limit holds
        // the result at 1450, 450 is recorded even for a share of 600.
        const std::uint64_t before = XPValue(characters[i].xp, row.level);
        award.record.characters[i] =
            AwardedCharacter{characters[i].xp, *row.xpAfter, evaluated.xpAfter[i] - before,
                             row.level, *row.levelAfter};
        award.characters[i] = CharacterCells{*row.xpAfter, IntToStr(*row.levelAfter)};
    }
    return award;
}

std::optional<std::vector<std::optional<CharacterCells>>>
UndoAward(std::span<const SheetCharacter> characters, const AwardRecord& record)
{
    if (record.characters.size() != characters.size())
        return std::nullopt;
    // All entries are checked before any cell is built, so a bad record changes nothing rather
    // than some of the rows.
    for (const std::optional<AwardedCharacter>& entry : record.characters) {
        if (entry && (!IsLevel(entry->levelBefore) || !IsLevel(entry->levelAfter) ||
                      entry->added > XPCellRules::MaxXP))
            return std::nullopt;
    }
    std::vector<std::optional<CharacterCells>> cells(characters.size());
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const std::optional<AwardedCharacter>& entry = record.characters[i];
        if (!entry)
            continue;
        const SheetCharacter& character = characters[i];
        const int level = CellValue(character.level);
        CharacterCells& out = cells[i].emplace();
        // Compared as text, not as value: only the exact text the award wrote brings the old text
        // back, an empty one included.
        if (character.xp == entry->xpAfter) {
            out.xp = entry->xpBefore;
        } else {
            const std::uint64_t now = XPValue(character.xp, level);
            // The test keeps the unsigned subtraction from wrapping: with 450 added, 2000 now
            // gives 1550, and 300 gives 0.
            out.xp = XPCellRules::Text(now > entry->added ? now - entry->added : 0);
        }
        // Decided apart from the XP. After a rise from 4 to 5, a cell reading 5 goes back to 4,
        // while one since set to 6 keeps its text.
        out.level = level == entry->levelAfter && entry->levelAfter != entry->levelBefore
                        ? IntToStr(entry->levelBefore)
                        : character.level;
    }
    return cells;
}
