// The x87 model as the core's WebAssembly computes it (Extended is the soft type there), on
// cases the host writes (bench/extendedcases.h); the host compares the answers with the x87's.
// Exports: check_alloc(bytes), check_free(p), check_run(cases, bytes, answers) -> cases read.

#include "bench/extendedcases.h"
#include "number/decimal.h"
#include "number/extended.h"
#include "rules/awardsteps.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

// The export attribute keeps the function in the linked module under exactly this name, and C
// linkage stops C++ from mangling the symbol.
#define CHECK_EXPORT(name) extern "C" __attribute__((export_name(#name)))

static_assert(!WYRMTALLY_NATIVE_EXTENDED, "the check is for the soft type's build");

namespace {

// Copies the bit pattern instead of converting the number, so 0x3F800000 gives 1.0f; a pointer
// cast would break the aliasing rules.
float FloatOf(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t BitsOf(float f)
{
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The enumerator is the index into both arrays, so a result's significand and its sign with
// exponent share one slot.
void Put(Answer& answer, Result r, Extended x)
{
    answer.significands[r] = x.Significand();
    answer.signExponents[r] = x.SignExponent();
}

Answer Evaluate(const Case& c, std::string_view digits)
{
    Extended v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = Extended::FromBits(c.signExponents[i], c.significands[i]);
    const Extended a = v[0], b = v[1];
    Answer answer{};
    Put(answer, Sum, a + b);
    Put(answer, Difference, a - b);
    Put(answer, Product, a * b);
    Put(answer, Quotient, a / b);
    Put(answer, FromInteger, Extended(c.integer));
    Put(answer, FromFloat, Extended(FloatOf(c.floatBits)));
    const Extended award = AwardBeforeFloor<Extended>(c.level, FloatOf(c.crBits));
    Put(answer, Award, award);
    // Overflow as the infinity strtold gives.
    const auto read = DecimalToExtended(c.negative != 0, digits, c.exponent);
    // Infinity has all fifteen exponent bits set and only the significand's top bit, which this
    // format stores explicitly; the sign is bit 15, hence 0xFFFF for negative.
    Put(answer, Reading,
        read ? *read : Extended::FromBits(c.negative ? 0xFFFF : 0x7FFF, std::uint64_t{1} << 63));
    answer.singles[0] = BitsOf(a.ToFloat());
    answer.singles[1] = BitsOf(v[2].ToFloat());
    answer.truncated[0] = a.TruncateToInt();
    answer.truncated[1] = v[3].TruncateToInt();
    answer.truncated[2] = award.TruncateToInt();
    // One bit per operator, lowest first: a = 1, b = 2 sets <, <= and !=, giving 1 + 2 + 32 = 35.
    answer.comparisons = static_cast<std::uint8_t>((a < b) | (a <= b) << 1 | (a > b) << 2 |
                                                   (a >= b) << 3 | (a == b) << 4 | (a != b) << 5);
    answer.finite = a.IsFinite();
    return answer;
}

} // namespace

CHECK_EXPORT(check_alloc) void* check_alloc(std::uint32_t bytes)
{
    // malloc(0) may return null, so asking for one byte leaves null to mean failure alone.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

CHECK_EXPORT(check_free) void check_free(void* p)
{
    std::free(p);
}

// Input is packed: each Case is followed directly by its digits. The caller must provide room for
// one Answer per case; only the returned count of them is written.
CHECK_EXPORT(check_run)
std::uint32_t check_run(const unsigned char* cases, std::uint32_t bytes, unsigned char* answers)
{
    std::uint32_t count = 0;
    std::size_t at = 0;
    while (at + sizeof(Case) <= bytes) {
        Case c;
        // Digits of varying length can leave the next Case misaligned, so it is copied out.
        std::memcpy(&c, cases + at, sizeof c);
        at += sizeof c;
        // The loop condition keeps at within bytes, so this subtraction cannot wrap. A case with
        // cut-off digits ends the run uncounted.
        if (c.digits > bytes - at)
            break;
        const std::string_view digits(reinterpret_cast<const char*>(cases + at), c.digits);
        at += c.digits;
        const Answer answer = Evaluate(c, digits);
        std::memcpy(answers + std::size_t{count} * sizeof answer, &answer, sizeof answer);
        ++count;
    }
    return count;
}
