// The award rule on challenge ratings read from text and on raw float bit patterns (NaN
// among them), with whole numbers from the edges of int. UndefinedBehaviorSanitizer must stay
// quiet; besides EConvertError from the conversion the only exceptions allowed are the
// overflow_error and domain_error the rule documents, and only where it documents them.
//
// Input: a challenge rating as text up to the first newline, read with StrToFloat and rounded
// to single precision (the rounding checked against the hardware's); after it, binary: the
// party level, the number of monsters and the party size (each one byte picking an edge value,
// or a raw int), then a raw float bit pattern. Missing bytes read as zero.

#include "conversions/exceptions.h"
#include "conversions/floatconversion.h"
#include "number/extended.h"
#include "number/single.h"
#include "rules/award.h"
#include "tests/fuzz/fuzztext.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace {

int WholeNumber(FuzzedDataProvider& in)
{
    // Where the rule's range checks sit: signs, int's ends and the square root of its range.
    static constexpr int edges[] = {0,           1,     -1,      2,       3,           4,
                                    20,          -20,   INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1,
                                    INT_MAX / 2, 46341, -46341,  65536};
    const auto pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < std::size(edges))
        return edges[pick];
    return in.ConsumeIntegral<int>();
}

void Encounter(int level, float cr, int monsters, int partySize)
{
    int award = 0;
    try {
        award = MonsterAward(level, cr);
    } catch (const std::domain_error&) {
        if (std::isfinite(cr))
            __builtin_trap();
        return;
    } catch (const std::overflow_error&) {
        return;
    }
    if (!std::isfinite(cr) || award < 1)
        __builtin_trap();

    // The results are exact or refused, never wrapped.
    const std::int64_t product = std::int64_t{award} * monsters;
    const bool fits = product >= INT_MIN && product <= INT_MAX;
    try {
        if (TotalXP(award, monsters) != product)
            __builtin_trap();
    } catch (const std::overflow_error&) {
        if (fits)
            __builtin_trap();
    }
    try {
        const int each = EachXP(award, monsters, partySize);
        if (!fits || partySize == 0 || each != product / partySize)
            __builtin_trap();
    } catch (const std::domain_error&) {
        if (!fits || partySize != 0)
            __builtin_trap();
    } catch (const std::overflow_error&) {
        if (fits && !(partySize == -1 && product == INT_MIN))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto* newline =
        size == 0 ? nullptr : static_cast<const std::uint8_t*>(std::memchr(data, '\n', size));
    const std::size_t textSize = newline ? static_cast<std::size_t>(newline - data) : size;
    const std::size_t tailStart = newline ? textSize + 1 : size;
    FuzzedDataProvider tail(data + tailStart, size - tailStart);
    const int level = WholeNumber(tail);
    const int monsters = WholeNumber(tail);
    const int partySize = WholeNumber(tail);
    const auto bits = tail.ConsumeIntegral<std::uint32_t>();

    try {
        const auto units = Utf8Units(data, textSize);
        try {
            const Extended value = StrToFloat(RawString(units), u'.');
            const float cr = RoundToSingle(value);
            // Clang defines a floating conversion past float's range as an infinity, so in
            // this build the plain cast is an independent reference for the rounding; with
            // the soft type, its own rounding is.
#if WYRMTALLY_NATIVE_EXTENDED
            const float reference = static_cast<float>(value);
#else
            const float reference = value.ToFloat();
#endif
            if (std::bit_cast<std::uint32_t>(cr) != std::bit_cast<std::uint32_t>(reference))
                __builtin_trap();
            Encounter(level, cr, monsters, partySize);
        } catch (const EConvertError&) {
        }
        Encounter(level, std::bit_cast<float>(bits), monsters, partySize);
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
