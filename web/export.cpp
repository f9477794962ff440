// The core's exports to the web page (web/core.js binds them). Texts cross as UTF-16 code units
// with an explicit length, in buffers from wyrmtally_alloc, so any unit (U+0000, a lone
// surrogate) and any length comes through unchanged. Each call is complete in itself: it
// returns one buffer from wyrmtally_alloc, which the caller frees with wyrmtally_free:
//
//     u32 count, u32 flag, then count entries of u32 kind, u32 index, u32 length,
//     then the entries' texts, one after the other, as UTF-16 units
//
// kind 0: a field's text written (index: the field), 1: a panel's caption (index: the panel),
// 2: the error box's text, 3: a text (keep's kept text, a step's or a leave's writes). The flag
// is keep's "refused". Nothing unwinds out of an export: every error of the core is caught
// here and becomes an entry, and a call that runs out of memory returns 0.

#include "conversions/errortext.h"
#include "core/generate.h"
#include "core/namecellrules.h"
#include "core/sheet.h"
#include "core/sheetformat.h"
#include "core/sheetsummary.h"
#include "core/xpcellrules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#define WYRMTALLY_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

enum Kind : std::uint32_t { FieldText, PanelCaption, ErrorBox, Text };

struct Entry {
    Kind kind;
    std::uint32_t index;
    std::u16string text;
};

struct Reply {
    std::vector<Entry> entries;
    bool flag = false;
};

// One buffer for the whole reply, laid out as above.
void* Pack(const Reply& reply)
{
    std::size_t units = 0;
    for (const Entry& e : reply.entries)
        units += e.text.size();
    const std::size_t header = (2 + 3 * reply.entries.size()) * sizeof(std::uint32_t);
    auto* buffer = static_cast<unsigned char*>(std::malloc(header + units * sizeof(char16_t)));
    if (!buffer)
        return nullptr;
    auto* words = reinterpret_cast<std::uint32_t*>(buffer);
    *words++ = static_cast<std::uint32_t>(reply.entries.size());
    *words++ = reply.flag ? 1 : 0;
    auto* text = reinterpret_cast<char16_t*>(buffer + header);
    for (const Entry& e : reply.entries) {
        *words++ = e.kind;
        *words++ = e.index;
        *words++ = static_cast<std::uint32_t>(e.text.size());
        std::memcpy(text, e.text.data(), e.text.size() * sizeof(char16_t));
        text += e.text.size();
    }
    return buffer;
}

std::u16string_view View(const char16_t* text, std::uint32_t length)
{
    return length == 0 ? std::u16string_view() : std::u16string_view(text, length);
}

Reply Texts(std::vector<std::u16string> texts)
{
    Reply reply;
    for (std::u16string& t : texts)
        reply.entries.push_back({Text, 0, std::move(t)});
    return reply;
}

// Generate's fields as the page's texts, recording each write in its order.
class PageFields final : public Fields {
public:
    PageFields(const std::u16string_view (&texts)[4], Reply& reply) : reply_(reply)
    {
        for (int i = 0; i < 4; ++i)
            texts_[i] = texts[i];
    }

    std::u16string Text(Field field) const override
    {
        return std::u16string(texts_[static_cast<int>(field)]);
    }
    void SetText(Field field, std::u16string_view text) override
    {
        written_[static_cast<int>(field)] = text;
        texts_[static_cast<int>(field)] = written_[static_cast<int>(field)];
        reply_.entries.push_back(
            {FieldText, static_cast<std::uint32_t>(field), std::u16string(text)});
    }
    void SetPanel(Panel panel, std::u16string_view caption) override
    {
        reply_.entries.push_back(
            {PanelCaption, static_cast<std::uint32_t>(panel), std::u16string(caption)});
    }

private:
    std::u16string_view texts_[4];
    std::u16string written_[4];
    Reply& reply_;
};

} // namespace

WYRMTALLY_EXPORT(wyrmtally_alloc) void* wyrmtally_alloc(std::uint32_t units)
{
    if (units > SIZE_MAX / sizeof(char16_t))
        return nullptr;
    return std::malloc(units == 0 ? 1 : std::size_t{units} * sizeof(char16_t));
}

WYRMTALLY_EXPORT(wyrmtally_free) void wyrmtally_free(void* buffer)
{
    std::free(buffer);
}

WYRMTALLY_EXPORT(wyrmtally_generate)
void* wyrmtally_generate(const char16_t* partySize, std::uint32_t partySizeLength,
                         const char16_t* level, std::uint32_t levelLength, const char16_t* monsters,
                         std::uint32_t monstersLength, const char16_t* challengeRating,
                         std::uint32_t challengeRatingLength, std::uint32_t separator) noexcept
{
    try {
        Reply reply;
        const std::u16string_view texts[4] = {
            View(partySize, partySizeLength), View(level, levelLength),
            View(monsters, monstersLength), View(challengeRating, challengeRatingLength)};
        PageFields fields(texts, reply);
        try {
            Generate(fields, static_cast<char16_t>(separator));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            if (auto text = CurrentErrorText(Abort::Silent))
                reply.entries.push_back({ErrorBox, 0, std::move(*text)});
        }
        return Pack(reply);
    } catch (...) {
        return nullptr;
    }
}

WYRMTALLY_EXPORT(wyrmtally_peek)
std::int32_t wyrmtally_peek(const char16_t* text, std::uint32_t length) noexcept
{
    return WholeNumberField.PeekValue(View(text, length));
}

WYRMTALLY_EXPORT(wyrmtally_keep)
void* wyrmtally_keep(const char16_t* text, std::uint32_t length, std::uint32_t separator) noexcept
{
    try {
        SpinEditRules::Kept kept =
            WholeNumberField.Keep(View(text, length), static_cast<char16_t>(separator));
        Reply reply;
        reply.flag = kept.refused;
        reply.entries.push_back({Text, 0, std::move(kept.text)});
        return Pack(reply);
    } catch (...) {
        return nullptr;
    }
}

WYRMTALLY_EXPORT(wyrmtally_step)
void* wyrmtally_step(const char16_t* text, std::uint32_t length, std::int32_t delta) noexcept
{
    try {
        return Pack(Texts(WholeNumberField.Step(View(text, length), delta < 0 ? -1 : 1)));
    } catch (...) {
        return nullptr;
    }
}

WYRMTALLY_EXPORT(wyrmtally_leave)
void* wyrmtally_leave(const char16_t* text, std::uint32_t length) noexcept
{
    try {
        return Pack(Texts(WholeNumberField.Exited(View(text, length))));
    } catch (...) {
        return nullptr;
    }
}

// --- The party sheet --------------------------------------------------------------------------
//
// Its calls take and return a sequence of u32 words and UTF-16 texts, read and written in one
// order that web/core.js follows: a text is its length as a word, its units in the text
// buffer. A reply is one buffer: u32 word count, u32 unit count, the words, the units.

namespace {

class Input {
public:
    Input(const std::uint32_t* words, std::uint32_t wordCount, const char16_t* units,
          std::uint32_t unitCount)
        : words_(words), wordCount_(words ? wordCount : 0), units_(units),
          unitCount_(units ? unitCount : 0)
    {
    }

    // Past the end (a binding that does not match) reads as 0 and "", never out of bounds.
    std::uint32_t Word() { return word_ < wordCount_ ? words_[word_++] : 0; }
    std::u16string Text()
    {
        const std::uint32_t length = Word();
        if (length > unitCount_ - unit_)
            return {};
        std::u16string text(units_ + unit_, length);
        unit_ += length;
        return text;
    }
    // A count of items, each at least `words` long: never more than the words left.
    std::uint32_t Count(std::uint32_t words)
    {
        const std::uint32_t count = Word();
        const std::uint32_t left = wordCount_ - word_;
        return count > left / words ? left / words : count;
    }

private:
    const std::uint32_t* words_;
    std::uint32_t wordCount_;
    const char16_t* units_;
    std::uint32_t unitCount_;
    std::uint32_t word_ = 0;
    std::uint32_t unit_ = 0;
};

class Output {
public:
    void Word(std::uint32_t word) { words_.push_back(word); }
    void Text(std::u16string_view text)
    {
        Word(static_cast<std::uint32_t>(text.size()));
        units_ += text;
    }
    void* Pack() const
    {
        const std::size_t header = (2 + words_.size()) * sizeof(std::uint32_t);
        auto* buffer =
            static_cast<unsigned char*>(std::malloc(header + units_.size() * sizeof(char16_t)));
        if (!buffer)
            return nullptr;
        auto* words = reinterpret_cast<std::uint32_t*>(buffer);
        words[0] = static_cast<std::uint32_t>(words_.size());
        words[1] = static_cast<std::uint32_t>(units_.size());
        std::memcpy(words + 2, words_.data(), words_.size() * sizeof(std::uint32_t));
        std::memcpy(buffer + header, units_.data(), units_.size() * sizeof(char16_t));
        return buffer;
    }

private:
    std::vector<std::uint32_t> words_;
    std::u16string units_;
};

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float Single(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The sheet as evaluate, award and undo take it: the switch, the characters (present, level,
// XP), the groups (refused, the single's bits, count). A refused group's message stays in the
// page, which has it from readChallengeRating; the core needs only that it was refused.
struct SheetInput {
    bool oneLevel = true;
    std::vector<SheetCharacter> characters;
    std::vector<SheetGroup> groups;
};

SheetInput ReadSheetInput(Input& in)
{
    SheetInput sheet;
    sheet.oneLevel = in.Word() != 0;
    for (std::uint32_t i = 0, n = in.Count(3); i < n; ++i) {
        SheetCharacter& c = sheet.characters.emplace_back();
        c.present = in.Word() != 0;
        c.level = in.Text();
        c.xp = in.Text();
    }
    for (std::uint32_t i = 0, n = in.Count(3); i < n; ++i) {
        SheetGroup& g = sheet.groups.emplace_back();
        const bool refused = in.Word() != 0;
        g.challengeRating.value = Single(in.Word());
        if (refused)
            g.challengeRating.error.emplace();
        g.count = in.Text();
    }
    return sheet;
}

void WriteRecord(Output& out, const AwardRecord& record)
{
    out.Word(static_cast<std::uint32_t>(record.characters.size()));
    for (const std::optional<AwardedCharacter>& e : record.characters) {
        out.Word(e ? 1 : 0);
        if (!e)
            continue;
        out.Text(e->xpBefore);
        out.Text(e->xpAfter);
        out.Text(XPCellRules::Text(e->added));
        out.Word(static_cast<std::uint32_t>(e->levelBefore));
        out.Word(static_cast<std::uint32_t>(e->levelAfter));
    }
}

// A record from the page: none where its added XP is not a whole number.
std::optional<AwardRecord> ReadRecord(Input& in)
{
    AwardRecord record;
    bool sound = true;
    for (std::uint32_t i = 0, n = in.Count(1); i < n; ++i) {
        std::optional<AwardedCharacter>& e = record.characters.emplace_back();
        if (in.Word() == 0)
            continue;
        e.emplace();
        e->xpBefore = in.Text();
        e->xpAfter = in.Text();
        const std::u16string added = in.Text();
        const std::optional<std::uint64_t> value = XPCellRules::Peek(added);
        sound = sound && value && added.size() <= 15;
        e->added = value.value_or(0);
        e->levelBefore = static_cast<int>(std::min<std::uint32_t>(in.Word(), 1000));
        e->levelAfter = static_cast<int>(std::min<std::uint32_t>(in.Word(), 1000));
    }
    if (!sound)
        return std::nullopt;
    return record;
}

void WriteCells(Output& out, const std::vector<std::optional<CharacterCells>>& cells)
{
    out.Word(static_cast<std::uint32_t>(cells.size()));
    for (const std::optional<CharacterCells>& c : cells) {
        out.Word(c ? 1 : 0);
        if (c) {
            out.Text(c->xp);
            out.Text(c->level);
        }
    }
}

void WriteSheetFile(Output& out, const SheetFile& sheet)
{
    out.Word(sheet.oneLevel ? 1 : 0);
    out.Word(static_cast<std::uint32_t>(sheet.characters.size()));
    for (const SheetFileCharacter& c : sheet.characters) {
        out.Word(c.present ? 1 : 0);
        out.Text(c.name);
        out.Text(c.level);
        out.Text(c.xp);
    }
    out.Word(static_cast<std::uint32_t>(sheet.groups.size()));
    for (const SheetFileGroup& g : sheet.groups) {
        out.Word(g.separator);
        out.Text(g.count);
        out.Text(g.challengeRating);
    }
    out.Word(sheet.lastAward ? 1 : 0);
    if (sheet.lastAward)
        WriteRecord(out, *sheet.lastAward);
}

std::optional<SheetFile> ReadSheetFile(Input& in)
{
    SheetFile sheet;
    sheet.oneLevel = in.Word() != 0;
    for (std::uint32_t i = 0, n = in.Count(4); i < n; ++i) {
        SheetFileCharacter& c = sheet.characters.emplace_back();
        c.present = in.Word() != 0;
        c.name = in.Text();
        c.level = in.Text();
        c.xp = in.Text();
    }
    for (std::uint32_t i = 0, n = in.Count(3); i < n; ++i) {
        SheetFileGroup& g = sheet.groups.emplace_back();
        g.separator = static_cast<char16_t>(in.Word());
        g.count = in.Text();
        g.challengeRating = in.Text();
    }
    if (in.Word() != 0) {
        std::optional<AwardRecord> record = ReadRecord(in);
        if (!record)
            return std::nullopt;
        sheet.lastAward = std::move(record);
    }
    return sheet;
}

// Runs `call` on the input and packs its output; out of memory (anywhere) gives 0.
template <typename Call>
void* Reply(const std::uint32_t* words, std::uint32_t wordCount, const char16_t* units,
            std::uint32_t unitCount, Call call) noexcept
{
    try {
        Input in(words, wordCount, units, unitCount);
        Output out;
        call(in, out);
        return out.Pack();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

#define WYRMTALLY_SHEET_EXPORT(name)                                                               \
    WYRMTALLY_EXPORT(name)                                                                         \
    void* name(const std::uint32_t* words, std::uint32_t wordCount, const char16_t* units,         \
               std::uint32_t unitCount) noexcept

// In: text. Out: refused, the single's bits, the error's text.
WYRMTALLY_SHEET_EXPORT(wyrmtally_read_cr)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const std::uint32_t separator = in.Word();
        const ChallengeRating cr = ReadChallengeRating(in.Text(), static_cast<char16_t>(separator));
        out.Word(cr.error ? 1 : 0);
        out.Word(Bits(cr.value));
        out.Text(cr.error ? *cr.error : std::u16string());
    });
}

// In: the sheet. Out: per character the level, the placeholder, flags (1 a result, 2 an
// error, 4 capped), then the encounter, share, XP after and level after, or the failing group,
// whether it was the reading, and the message (empty for a reading); then whether there is a
// total, the total, and whether Award is available.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_evaluate)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const SheetInput sheet = ReadSheetInput(in);
        const SheetResult result = EvaluateSheet(sheet.characters, sheet.groups, sheet.oneLevel);
        out.Word(static_cast<std::uint32_t>(result.characters.size()));
        for (const SheetCharacterResult& c : result.characters) {
            out.Word(static_cast<std::uint32_t>(c.level));
            out.Text(c.placeholder);
            out.Word((c.share ? 1 : 0) | (c.error ? 2 : 0) | (c.capped ? 4 : 0));
            if (c.share) {
                out.Text(*c.encounter);
                out.Text(*c.share);
                out.Text(*c.xpAfter);
                out.Word(static_cast<std::uint32_t>(*c.levelAfter));
            } else if (c.error) {
                const SheetError& e = result.errors[*c.error];
                out.Word(static_cast<std::uint32_t>(e.group));
                out.Word(e.reading ? 1 : 0);
                out.Text(e.reading ? std::u16string_view() : std::u16string_view(e.message));
            }
        }
        out.Word(result.total ? 1 : 0);
        out.Text(result.total ? *result.total : std::u16string());
        out.Word(result.awardable ? 1 : 0);
    });
}

// In: the sheet. Out: whether awarded, the cells (per character: whether, XP, level), the
// record.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_award)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const SheetInput sheet = ReadSheetInput(in);
        const std::optional<AwardResult> award =
            Award(sheet.characters, sheet.groups, sheet.oneLevel);
        out.Word(award ? 1 : 0);
        if (award) {
            WriteCells(out, award->characters);
            WriteRecord(out, award->record);
        }
    });
}

// In: the sheet, then the record. Out: whether it fits, the cells.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_undo)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const SheetInput sheet = ReadSheetInput(in);
        const std::optional<AwardRecord> record = ReadRecord(in);
        const auto cells = record ? UndoAward(sheet.characters, *record) : std::nullopt;
        out.Word(cells ? 1 : 0);
        if (cells)
            WriteCells(out, *cells);
    });
}

// In: which cell (0 XP, 1 name), what (0 keep, 1 leave), the text. Out: keep's refused and
// text; leave's count and texts.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_cell)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const std::uint32_t cell = in.Word();
        const std::uint32_t what = in.Word();
        const std::u16string text = in.Text();
        if (what == 1) {
            const std::vector<std::u16string> writes = XPCellRules::Exited(text);
            out.Word(static_cast<std::uint32_t>(writes.size()));
            for (const std::u16string& w : writes)
                out.Text(w);
            return;
        }
        if (cell == 0) {
            const XPCellRules::Kept kept = XPCellRules::Keep(text);
            out.Word(kept.refused ? 1 : 0);
            out.Text(kept.text);
            return;
        }
        const NameCellRules::Kept kept = NameCellRules::Keep(text);
        out.Word(kept.refused ? 1 : 0);
        out.Text(kept.text);
    });
}

// In: the sheet file. Out: whether written, the JSON.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_write)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const std::optional<SheetFile> sheet = ReadSheetFile(in);
        const std::optional<std::u16string> text = sheet ? WriteSheet(*sheet) : std::nullopt;
        out.Word(text ? 1 : 0);
        out.Text(text ? *text : std::u16string());
    });
}

// In: the JSON. Out: the status (0 ok, 1 damaged, 2 newer), the message, whether a sheet
// follows, the sheet file.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_read)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const SheetReading reading = ReadSheet(in.Text());
        out.Word(static_cast<std::uint32_t>(reading.status));
        out.Text(reading.message);
        out.Word(reading.sheet ? 1 : 0);
        if (reading.sheet)
            WriteSheetFile(out, *reading.sheet);
    });
}

// In: the sheet file. Out: its summary for a chat.
WYRMTALLY_SHEET_EXPORT(wyrmtally_sheet_summary)
{
    return Reply(words, wordCount, units, unitCount, [](Input& in, Output& out) {
        const std::optional<SheetFile> sheet = ReadSheetFile(in);
        out.Text(sheet ? SheetSummary(*sheet) : std::u16string());
    });
}
