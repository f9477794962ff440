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

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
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
