// The soft extended type and the decimal reading against the x87 itself, bit for bit: each
// operation the award rule and the conversion use on N random operands (edge exponents,
// subnormals, ties, values next to powers of two, infinities and NaNs among them), the rule's
// steps on every row of tests/award_cases.csv and on N random challenge ratings, and the
// reading of every row's text and of N random texts (short and long, at and next to the
// midpoints between two extended values) against glibc's strtold, which is exact.
//
//     extended_proof [COUNT [SEED [THREADS]]]     COUNT 100000000, SEED 1, THREADS 6 by default
//
// Prints the checks and mismatches of each kind and the time; exits 1 on any mismatch. The
// random cases come in blocks with a generator each, so the counts do not depend on THREADS.
//
// For the model built elsewhere (the core's WebAssembly, tests/wasm/x87_check.sh), the same
// random cases go to a file and that build's answers come back (bench/extendedcases.h):
//
//     extended_proof --write-cases FILE COUNT [SEED]
//     extended_proof --compare-cases FILE ANSWERS     the answers against the x87's, byte for byte

#include "bench/extendedcases.h"
#include "conversions/floatconversion.h"
#include "number/decimal.h"
#include "number/extended.h"
#include "number/softextended.h"
#include "rules/awardsteps.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#if !WYRMTALLY_X87_LONG_DOUBLE || !(defined(__x86_64__) || defined(__i386__))
#error "The proof needs the x87: long double in its extended format"
#endif

namespace {

// The extended format stores the leading one of a significand explicitly, in bit 63. A normal
// value has it set, a subnormal has it clear, and an infinity is this bit alone under the exponent
// field 0x7FFF.
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
// In a NaN this bit tells a quiet one (set) from a signalling one (clear).
constexpr std::uint64_t quietBit = std::uint64_t{1} << 62;
// The exponent field of 1.0. A normal value is significand * 2^(field - bias - 63), so 1.0 is
// field 16383 with only integerBit set.
constexpr int bias = 16383;

// The FPU's own conversions: fsts rounds st(0) to a single, fisttp truncates it to an int
// (the "integer indefinite" 0x80000000 outside the range). A C++ cast is undefined there.
float HardwareSingle(long double x)
{
    float result;
    // fsts stores without popping, so x stays on the register stack and no clobber is needed.
    asm("fsts %0" : "=m"(result) : "t"(x));
    return result;
}

int HardwareTruncate(long double x)
{
    int result;
    // fisttp pops the value it stores. The "st" clobber tells the compiler that the input register
    // is gone; without it, the compiler's idea of the register stack would be off by one from here
    // on.
    asm("fisttpl %0" : "=m"(result) : "t"(x) : "st");
    return result;
}

// --- Counting ---------------------------------------------------------------------------------

enum Kind {
    // The order is shared with kindNames, which is indexed by these values, so a new kind needs
    // its name at the same place. KindCount stays last because it sizes the arrays.
    Add,
    Subtract,
    Multiply,
    Divide,
    Compare,
    FromInt,
    FromFloat,
    ToSingle,
    Truncate,
    Finite,
    RuleRows,
    RuleRandom,
    TextRows,
    TextLongest,
    TextRandom,
    KindCount
};
const char* const kindNames[KindCount] = {
    "a + b",
    "a - b",
    "a * b",
    "a / b",
    "comparisons (6 each)",
    "from int",
    "from float",
    "to single",
    "truncation to int",
    "isfinite",
    "rule's steps, table rows",
    "rule's steps, random CRs",
    "decimal reading, table rows",
    "decimal reading, longest midpoints",
    "decimal reading, random texts",
};

// The counts of one thread. Each worker writes only to its own tally, so the counters need neither
// atomics nor a lock; the tallies are added up after the threads have ended.
struct Tally {
    std::uint64_t checks[KindCount] = {};
    std::uint64_t mismatches[KindCount] = {};
    void Add(const Tally& other)
    {
        for (int k = 0; k < KindCount; ++k) {
            checks[k] += other.checks[k];
            mismatches[k] += other.mismatches[k];
        }
    }
};

std::mutex reportMutex;
std::atomic<int> reported{0};

std::string Hex(SoftExtended x)
{
    char text[40];
    // Sign and exponent, then the significand, both in hexadecimal: 1.0 gives
    // 3fff:8000000000000000. That is 21 characters and the terminator, well inside the buffer.
    std::snprintf(text, sizeof text, "%04x:%016llx", x.SignExponent(),
                  static_cast<unsigned long long>(x.Significand()));
    return text;
}

void Report(const std::string& what)
{
    // fetch_add returns the count before this call, so exactly the calls that get 0 to 19 print,
    // whichever threads they come from. Later mismatches are still counted in the tallies, only
    // not shown.
    if (reported.fetch_add(1) >= 20)
        return;
    const std::lock_guard lock(reportMutex);
    std::fprintf(stderr, "MISMATCH %s\n", what.c_str());
}

// Compares the stored bits, not the numbers: +0 and -0 differ here, and a NaN equals a NaN with
// the same sign and payload, where the operator == would give the opposite answer in both cases.
bool Same(SoftExtended a, SoftExtended b)
{
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

// Counts one check and, on failure, one mismatch. The caller builds `detail` before the call,
// whether or not the check passes, so its cost is paid for each check.
void Check(Tally& tally, Kind kind, bool ok, const std::string& detail)
{
    ++tally.checks[kind];
    if (!ok) {
        ++tally.mismatches[kind];
        Report(std::string(kindNames[kind]) + ": " + detail);
    }
}

// --- Random operands --------------------------------------------------------------------------

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    std::uint64_t Next() { return engine_(); }
    // From 0 to n - 1; n must not be 0, as it is a divisor.
    std::uint64_t Below(std::uint64_t n) { return engine_() % n; }
    long long Between(long long low, long long high)
    {
        // Both ends are included: Between(-2, 2) draws Below(5), 0 to 4, and adds it to -2.
        return low + static_cast<long long>(Below(static_cast<std::uint64_t>(high - low + 1)));
    }

private:
    std::mt19937_64 engine_;
};

std::uint64_t RandomSignificand(Random& r)
{
    // Drawn before the switch, so each call uses this draw whichever case follows. It is 1 to
    // 1000, never 0, which keeps cases 2 and 3 apart from cases 0 and 1.
    const std::uint64_t small = 1 + r.Below(1000);
    switch (r.Below(10)) {
    case 0:
        return integerBit; // a power of two
    case 1:
        return ~std::uint64_t{0}; // just below the next one
    case 2:
        return integerBit + small;
    case 3:
        return ~std::uint64_t{0} - small;
    case 4: // few bits: exact products and sums, and ties
        // With a shift of s, 1 to 40, the mask keeps the top s bits and clears the rest. A shift
        // of 3, for example, leaves a significand with at most three leading bits set.
        return integerBit | (r.Next() & ~(~std::uint64_t{0} >> (1 + r.Below(40))));
    case 5: { // a single's tie or next to it
        // A single keeps 24 of the 64 bits, so 40 are dropped, and bit 39 alone among them is
        // exactly half a unit. Taking r.Below(3) - 1 from there gives one below the tie, the tie,
        // or one above, which must round down, to even and up.
        const std::uint64_t tie =
            (r.Next() & ~((std::uint64_t{1} << 40) - 1)) | (std::uint64_t{1} << 39) | integerBit;
        return tie + r.Below(3) - 1;
    }
    default:
        // OR-ing in the integer bit keeps the result a valid normal significand, which the callers
        // that pair it with a non-zero exponent field rely on.
        return integerBit | r.Next();
    }
}

// Of 100 draws, about 3 are zeros, 2 infinities, 3 NaNs and 10 have the exponent field 0 with a
// shifted random significand; the other 82 are normal values. The special ones are far more
// frequent than uniformly random bits would make them.
SoftExtended RandomOperand(Random& r)
{
    const std::uint16_t sign = r.Below(2) != 0 ? 0x8000 : 0;
    const std::uint64_t pick = r.Below(100);
    if (pick < 3)
        return SoftExtended::FromBits(sign, 0);
    if (pick < 5)
        return SoftExtended::FromBits(sign | 0x7FFF, integerBit);
    if (pick < 8) {
        std::uint64_t fraction = r.Next() & ~integerBit;
        // Half of the NaNs are quiet and half signalling, since an operation must turn a
        // signalling operand into a quiet result.
        fraction = r.Below(2) != 0 ? fraction | quietBit : fraction & ~quietBit;
        // With no fraction bit set the pattern would be an infinity, so the lowest bit is set to
        // keep it a NaN.
        if (fraction == 0)
            fraction = 1;
        return SoftExtended::FromBits(sign | 0x7FFF, integerBit | fraction);
    }
    if (pick < 18) { // subnormal
        // The shift of at least 1 clears bit 63, as the exponent field 0 of a subnormal needs, and
        // its random size spreads the values over all lengths of significand.
        const std::uint64_t significand = (r.Next() | 1) >> (1 + r.Below(63));
        return SoftExtended::FromBits(sign, significand);
    }
    long long field;
    // The normal exponents: 40 in 100 near 1.0, where two operands often overlap, 20 anywhere, 20
    // at the bottom, where results become subnormal or zero, and 20 at the top, where they
    // overflow.
    const std::uint64_t range = r.Below(100);
    if (range < 40)
        field = r.Between(bias - 70, bias + 70);
    else if (range < 60)
        field = r.Between(1, 0x7FFE);
    else if (range < 80)
        field = r.Between(1, 100);
    else
        field = r.Between(0x7FFE - 100, 0x7FFE);
    return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | field), RandomSignificand(r));
}

// An operand near the first: the same or a nearby exponent, often a nearby significand, so
// that sums cancel and every alignment of the two occurs.
SoftExtended RelatedOperand(Random& r, SoftExtended a)
{
    // Infinities, NaNs, zeros and subnormals have no useful neighbourhood for the steps below,
    // which build a normal value, so the second operand is drawn independently.
    if (!a.IsFinite() || (a.SignExponent() & 0x7FFF) == 0)
        return RandomOperand(r);
    const std::uint16_t sign = r.Below(2) != 0 ? 0x8000 : 0;
    // A distance of up to 130 goes past twice the 64 bits of a significand, so the smaller operand
    // ranges from fully overlapping to far below the last bit. The clamp keeps the field that of a
    // finite normal value.
    const long long field =
        std::clamp<long long>((a.SignExponent() & 0x7FFF) + r.Between(-130, 130), 1, 0x7FFE);
    std::uint64_t significand = a.Significand();
    // Half the time the significand moves by -2 to +2, a quarter of the time it is drawn anew, and
    // otherwise it stays the same, so a - b can be exactly zero or only a few units. A step past
    // either end can lose bit 63, and the OR puts it back.
    if (r.Below(2) != 0)
        significand = (significand + r.Below(5) - 2) | integerBit;
    else if (r.Below(2) != 0)
        significand = RandomSignificand(r);
    return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | field), significand);
}

// A value near int's range, for the truncation: from 0.5 up to 2^33.
SoftExtended NearIntRange(Random& r)
{
    const std::uint16_t sign = r.Below(2) != 0 ? 0x8000 : 0;
    // The field bias + 31 starts at 2^31, the first magnitude a positive int cannot hold while
    // -2^31 still fits, so both sides of each limit occur, as do values below 1 that truncate to
    // 0.
    return SoftExtended::FromBits(static_cast<std::uint16_t>(sign | r.Between(bias - 1, bias + 33)),
                                  RandomSignificand(r));
}

// A value near single's range, for the rounding to single: subnormal singles to past 2^128.
SoftExtended NearSingleRange(Random& r)
{
    const std::uint16_t sign = r.Below(2) != 0 ? 0x8000 : 0;
    // The smallest subnormal single is 2^-149 and half of it is 2^-150, so the low end reaches
    // values that round to zero. At the high end 2^128 no longer fits and must become an infinity.
    return SoftExtended::FromBits(
        static_cast<std::uint16_t>(sign | r.Between(bias - 152, bias + 129)), RandomSignificand(r));
}

// --- The operations ---------------------------------------------------------------------------

void CheckOperations(Tally& t, Random& r)
{
    const SoftExtended a = RandomOperand(r);
    // One case in three takes a second operand close to the first; independent operands seldom
    // cancel or lie a few bits apart.
    const SoftExtended b = r.Below(3) == 0 ? RelatedOperand(r, a) : RandomOperand(r);
    const long double x = FromSoft(a);
    const long double y = FromSoft(b);
    const auto operands = [&] { return Hex(a) + " " + Hex(b); };
    const auto binary = [&](Kind kind, SoftExtended soft, long double native) {
        // Both results are compared as bits, so the sign of a zero and the payload of a NaN must
        // agree as well as the number.
        Check(t, kind, Same(soft, ToSoft(native)),
              operands() + ": soft " + Hex(soft) + ", x87 " + Hex(ToSoft(native)));
    };
    binary(Add, a + b, x + y);
    binary(Subtract, a - b, x - y);
    binary(Multiply, a * b, x * y);
    binary(Divide, a / b, x / y);
    // All six operators count as one check. With a NaN on either side the first five must be false
    // and != true, so none can be derived from another by negation without failing here.
    const bool comparisons = (a < b) == (x < y) && (a <= b) == (x <= y) && (a > b) == (x > y) &&
                             (a >= b) == (x >= y) && (a == b) == (x == y) && (a != b) == (x != y);
    Check(t, Compare, comparisons, operands());
    Check(t, Finite, a.IsFinite() == IsFinite(x), Hex(a));

    // Half the integers are any 32-bit pattern, where 0xFFFFFFFF becomes -1, and half are small,
    // as most random patterns are large.
    const auto i = static_cast<int>(r.Below(2) != 0 ? static_cast<std::uint32_t>(r.Next())
                                                    : r.Between(-1000, 1000));
    const SoftExtended fromInt = i;
    Check(t, FromInt, Same(fromInt, ToSoft(static_cast<long double>(i))), std::to_string(i));
    // Any 32 bits are a float, so subnormal singles, infinities and NaNs come up too. The report
    // gives the bits because a NaN has no telling decimal form.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(r.Next()));
    const SoftExtended fromFloat = f;
    Check(t, FromFloat, Same(fromFloat, ToSoft(static_cast<long double>(f))),
          std::to_string(std::bit_cast<std::uint32_t>(f)));

    // The operand a tests results far outside single's range and the special values; the second
    // value lies where rounding to a subnormal, normal or infinite single is decided.
    for (const SoftExtended v : {a, NearSingleRange(r)}) {
        const auto soft = std::bit_cast<std::uint32_t>(v.ToFloat());
        const auto native = std::bit_cast<std::uint32_t>(HardwareSingle(FromSoft(v)));
        Check(t, ToSingle, soft == native,
              Hex(v) + ": soft " + std::to_string(soft) + ", x87 " + std::to_string(native));
    }
    for (const SoftExtended v : {a, NearIntRange(r)}) {
        const int soft = v.TruncateToInt();
        const int native = HardwareTruncate(FromSoft(v));
        // Three answers must agree: the soft type's, the FPU's, and that of the TruncateToInt
        // overload for the native type.
        Check(t, Truncate, soft == native && TruncateToInt(FromSoft(v)) == native,
              Hex(v) + ": soft " + std::to_string(soft) + ", x87 " + std::to_string(native));
    }
}

void CheckRule(Tally& t, Kind kind, int level, float cr)
{
    // The same template runs once on each type, so any step that rounds differently can show in
    // the result. The value before the floor is compared in full, as its truncation alone would
    // hide a difference in the low bits.
    const SoftExtended soft = AwardBeforeFloor<SoftExtended>(level, cr);
    const long double native = AwardBeforeFloor<long double>(level, cr);
    Check(t, kind, Same(soft, ToSoft(native)) && soft.TruncateToInt() == HardwareTruncate(native),
          "level " + std::to_string(level) + ", CR bits " +
              std::to_string(std::bit_cast<std::uint32_t>(cr)) + ": soft " + Hex(soft) + ", x87 " +
              Hex(ToSoft(native)));
}

float RandomCr(Random& r)
{
    switch (r.Below(4)) {
    case 0: // the window's range
        // A quotient of two whole numbers, from -1000 to 100000, mostly with a fraction that a
        // single can only approximate.
        return static_cast<float>(r.Between(-1000, 100000)) / static_cast<float>(1 + r.Below(1000));
    case 1: // any single
        return std::bit_cast<float>(static_cast<std::uint32_t>(r.Next()));
    default: { // near a level + 3, where the branches meet
        const float base = static_cast<float>(r.Between(-100, 200));
        auto bits = std::bit_cast<std::uint32_t>(base);
        // Adding to the bits moves the value by that many neighbouring singles: one step up from
        // 4.0 (0x40800000) is 4 + 2^-21. A negative step works through unsigned wrap-around; from
        // a base of 0 it wraps to the bits of a NaN.
        bits += static_cast<std::uint32_t>(r.Between(-1000, 1000));
        return std::bit_cast<float>(bits);
    }
    }
}

// --- Texts ------------------------------------------------------------------------------------

struct Text {
    bool negative = false;
    std::string digits;
    // Counted from the end of the digits, which are read as a whole number: "125" with -2 is 1.25.
    // Appending a digit therefore needs one less here to keep the size.
    long long exponent = 0;
};

std::string Spelled(const Text& text)
{
    return (text.negative ? "-" : "") + text.digits + "e" + std::to_string(text.exponent);
}

// A natural number in base 10^9 limbs, least significant first: a representation apart from
// the reader's, for the exact decimal expansions of midpoints.
using Decimal = std::vector<std::uint32_t>;

void MultiplySmall(Decimal& n, std::uint32_t factor)
{
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : n) {
        // A limb is below 10^9 and the factor below 2^32, so product and carry fit 64 bits with
        // room to spare.
        const std::uint64_t v = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(v % 1000000000);
        carry = v / 1000000000;
    }
    // The carry can reach the size of the factor, which may exceed 10^9, so it can take two new
    // limbs rather than one.
    while (carry != 0) {
        n.push_back(static_cast<std::uint32_t>(carry % 1000000000));
        carry /= 1000000000;
    }
}

std::string DecimalDigits(const Decimal& n)
{
    // The top limb is written without padding and the others with nine digits, or their inner
    // zeros would vanish: the limbs {5, 12} give 12000000005. This needs at least one limb, and a
    // non-zero top one unless the number is 0.
    std::string out = std::to_string(n.back());
    char chunk[16];
    for (std::size_t i = n.size() - 1; i-- > 0;) {
        std::snprintf(chunk, sizeof chunk, "%09u", n[i]);
        out += chunk;
    }
    return out;
}

// The exact decimal of (2 m + 1) * 2^k, the midpoint above m * 2^(k + 1).
Text Midpoint(std::uint64_t significand, long long k)
{
    // The shift in the next line drops the top bit of the significand, so it is kept here and
    // added back as 2^64.
    const std::uint64_t high = significand >> 63; // 2m + 1 has 65 bits
    const std::uint64_t low = (significand << 1) | 1;
    // 2m + 1 = high * 2^64 + low, written in base 10^9.
    Decimal value;
    {
        std::uint64_t rest = low;
        value.push_back(static_cast<std::uint32_t>(rest % 1000000000));
        rest /= 1000000000;
        value.push_back(static_cast<std::uint32_t>(rest % 1000000000));
        rest /= 1000000000;
        // What is left is at most 18, since 2^64 is about 18.4 * 10^18, so three limbs are enough.
        value.push_back(static_cast<std::uint32_t>(rest));
        if (high != 0) {
            Decimal twoTo64{709551616, 446744073, 18}; // 2^64
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::uint64_t sum = value[i] + twoTo64[i] + carry;
                value[i] = static_cast<std::uint32_t>(sum % 1000000000);
                carry = sum / 1000000000;
            }
            if (carry != 0)
                value.push_back(static_cast<std::uint32_t>(carry));
        }
        // Small values leave zero limbs at the top, which would turn into leading zeros in the
        // digits.
        while (value.size() > 1 && value.back() == 0)
            value.pop_back();
    }
    Text text;
    if (k >= 0) {
        // Powers of two go in steps of at most 2^29, which fit the 32-bit factor: k = 70
        // multiplies by 2^29, 2^29 and 2^12.
        for (long long e = k; e > 0; e -= std::min(e, 29LL))
            MultiplySmall(value, std::uint32_t{1} << std::min(e, 29LL));
    } else {
        // Uses 2^-n = 5^n * 10^-n: multiply by 5^n and let the decimal exponent take the rest. For
        // a significand of 1 and k = -1, 2m + 1 is 3, times 5 is 15, and with exponent -1 the text
        // is 15e-1, or 1.5. The steps stop at 5^13 because 5^14 exceeds 32 bits.
        for (long long e = -k; e > 0; e -= std::min(e, 13LL)) {
            std::uint32_t power = 1;
            for (long long i = 0; i < std::min(e, 13LL); ++i)
                power *= 5;
            MultiplySmall(value, power);
        }
        text.exponent = k;
    }
    text.digits = DecimalDigits(value);
    return text;
}

Text RandomDigits(Random& r, long long count, long long leading)
{
    Text text;
    text.digits.resize(static_cast<std::size_t>(count));
    for (char& c : text.digits)
        c = static_cast<char>('0' + r.Below(10));
    // A leading zero would make the number smaller than `leading` says, so the first digit is
    // drawn again from 1 to 9. `count` must be at least 1.
    if (text.digits[0] == '0')
        text.digits[0] = static_cast<char>('1' + r.Below(9));
    // Places the number between 10^(leading - 1) and 10^leading: three digits 125 with leading 1
    // get the exponent -2, which is 1.25.
    text.exponent = leading - count;
    return text;
}

long long RandomLeading(Random& r)
{
    switch (r.Below(7)) {
    case 0:
    case 1:
    case 2:
        return r.Between(-25, 25);
    case 3:
    case 4:
        // The whole range of the format and a little beyond: the largest value is about 1.19e4932
        // and the smallest subnormal about 3.6e-4951, so some texts must read as infinity or zero.
        return r.Between(-4965, 4940);
    case 5:
        return r.Between(4925, 4936); // near the overflow
    default:
        return r.Between(-4965, -4930); // near the subnormals' end
    }
}

// A midpoint between two neighbouring values (subnormals and the overflow threshold among
// them), exact or nudged: one digit less, a digit more, a non-zero digit far out (past the
// digits the reader keeps, sometimes just there), cut short, or padded with zeros.
Text RandomMidpoint(Random& r, bool wide)
{
    // The exact decimal of a midpoint grows with the distance of its exponent from 0, to thousands
    // of digits at the ends, so the wide range is costly and RandomText asks for it rarely.
    const long long field = wide ? r.Between(0, 0x7FFE) : r.Between(bias - 200, bias + 200);
    std::uint64_t significand = field == 0 ? r.Next() >> 1 : RandomSignificand(r);
    if (r.Below(20) == 0)
        significand = field == 0 ? ~integerBit : ~std::uint64_t{0}; // the top of a binade
    // Field 0 has the same spacing as field 1, 2^-16445, so it is computed as if it were 1. The
    // midpoint's unit is half of that, hence ulp - 1 in the next line.
    const long long ulp = (field == 0 ? 1 : field) - bias - 63;
    Text text = Midpoint(significand, ulp - 1);
    switch (r.Below(6)) {
    case 0:
        break;
    case 1: // just below, when the last digit allows it (an odd multiple of 5^k ends in 5)
        if (text.digits.back() != '0')
            --text.digits.back();
        break;
    case 2:
        // One more non-zero digit puts the text just above the midpoint: 15e-1 becomes, say,
        // 153e-2, so it must round up even where the tie would go down to even.
        text.digits += static_cast<char>('1' + r.Below(9));
        --text.exponent;
        break;
    case 3: {
        const auto length = static_cast<long long>(text.digits.size());
        long long zeros = static_cast<long long>(r.Below(40));
        // After this many zeros the digit 1 is number 11518 to 11523 of the text. The max with 0
        // covers midpoints already longer than that.
        if (r.Below(2) != 0) // the non-zero digit lands at the reader's cut or next to it
            zeros = std::max(0LL, 11520 - length + r.Between(-3, 2));
        text.digits.append(static_cast<std::size_t>(zeros), '0');
        // The text is now above the midpoint by one unit in its last place only. A reader that
        // drops this digit without remembering that it was not zero would see a tie and may round
        // the wrong way.
        text.digits += '1';
        text.exponent -= zeros + 1;
        break;
    }
    case 4: {
        const auto keep = 1 + r.Below(text.digits.size());
        // Each digit cut off raises the exponent by one, so the number keeps its size. The old
        // length is needed for this, so it comes before the resize.
        text.exponent += static_cast<long long>(text.digits.size() - keep);
        text.digits.resize(keep);
        break;
    }
    default: {
        const auto zeros = static_cast<long long>(r.Below(30));
        // Trailing zeros matched by a lower exponent leave the value as it was, 15e-1 and 1500e-3
        // for example, so the text must still be read as an exact tie.
        text.digits.append(static_cast<std::size_t>(zeros), '0');
        text.exponent -= zeros;
    }
    }
    return text;
}

Text Printed(Random& r)
{
    // A value is printed with 1 to 25 significant digits, so the texts lie close to real extended
    // values, some long enough to read back to the same bits and some not.
    SoftExtended v = RandomOperand(r);
    while (!v.IsFinite())
        v = RandomOperand(r);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*Le", static_cast<int>(r.Below(25)), FromSoft(v));
    Text text;
    // The sign is dropped because RandomText draws one for each text at its end.
    const std::string s = buffer[0] == '-' ? buffer + 1 : buffer;
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            text.digits += s[i];
    const auto point = s.find('.');
    const long long fraction =
        point == std::string::npos ? 0 : static_cast<long long>(e - point - 1);
    // The digits lose their point, so the exponent drops by the number of places after it:
    // 1.25e+03 has two, giving 125 and 3 - 2 = 1, which is 1250. With a precision of 0 there is no
    // point and nothing to subtract.
    text.exponent = std::stoll(s.substr(e + 1)) - fraction;
    return text;
}

Text RandomText(Random& r)
{
    Text text;
    // The shares in 1000: 450 short texts, 250 printed values, 262 of 21 to 80 digits, 33 near
    // midpoints, 3 of up to 2,099 digits and 2 of 11,500 to 11,539. The long ones are slow to
    // read, so they are few.
    const std::uint64_t pick = r.Below(1000);
    if (pick < 450)
        text = RandomDigits(r, 1 + static_cast<long long>(r.Below(20)), RandomLeading(r));
    else if (pick < 700)
        text = Printed(r);
    else if (pick < 962)
        text = RandomDigits(r, 21 + static_cast<long long>(r.Below(60)), RandomLeading(r));
    else if (pick < 992)
        text = RandomMidpoint(r, false);
    else if (pick < 995)
        text = RandomMidpoint(r, true);
    else if (pick < 998)
        text = RandomDigits(r, 100 + static_cast<long long>(r.Below(2000)), RandomLeading(r));
    else // around the digits the reader keeps
        text = RandomDigits(r, 11500 + static_cast<long long>(r.Below(40)), RandomLeading(r));
    // Zeros in front change nothing in the value, and the reader must not count them as
    // significant digits.
    if (r.Below(10) == 0)
        text.digits.insert(0, r.Below(5), '0');
    text.negative = r.Below(2) != 0;
    return text;
}

SoftExtended Strtold(const std::string& spelled)
{
    return ToSoft(std::strtold(spelled.c_str(), nullptr));
}

// The reader's answer, overflow shown as the infinity strtold gives.
SoftExtended Read(const Text& text)
{
    // The reader returns no value when the number is too large; zero and subnormal results come
    // back as values.
    if (const auto value = DecimalToSoftExtended(text.negative, text.digits, text.exponent))
        return *value;
    return SoftExtended::FromBits(text.negative ? 0xFFFF : 0x7FFF, integerBit);
}

void CheckText(Tally& t, const Text& text, Kind kind = TextRandom)
{
    const std::string spelled = Spelled(text);
    const SoftExtended soft = Read(text);
    const SoftExtended glibc = Strtold(spelled);
    Check(t, kind, Same(soft, glibc),
          spelled.substr(0, 200) + ": reader " + Hex(soft) + ", strtold " + Hex(glibc));
}

// The midpoints with the most digits (odd multiples of 2^-16446 up to 2^65 - 1 of them, some
// 11,515 digits) and the overflow threshold, exact and nudged: one less in the last digit, and
// a non-zero digit just past the end or at each place around the reader's cut.
void CheckLongestMidpoints(Tally& t)
{
    // With k = 16319 this gives (2^65 - 1) * 2^16319, the point halfway between the largest finite
    // value and 2^16384, from which a text reads as infinity. A significand of 0 with k = -16446
    // is half the smallest subnormal, a tie that goes to zero.
    const std::uint64_t top = ~std::uint64_t{0};
    const std::pair<std::uint64_t, long long> midpoints[] = {
        {top, -16446},     {top - 1, -16446}, {integerBit, -16446}, {integerBit - 1, -16446},
        {0, -16446},       {1, -16446},       {top, 16319},         {top - 1, 16319},
        {top - 7, -16446}, {12345, -16446},
    };
    for (const auto& [significand, k] : midpoints) {
        const Text exact = Midpoint(significand, k);
        std::vector<Text> texts{exact};
        // Lowering the last digit needs no borrow unless it is 0, so those midpoints go without
        // the text just below.
        if (exact.digits.back() != '0') {
            texts.push_back(exact);
            --texts.back().digits.back();
        }
        for (long long length = static_cast<long long>(exact.digits.size()) + 1; length <= 11524;
             ++length) {
            // Takes the length just past the end and then 11,512 to 11,524, skipping those
            // between: for a short midpoint they would only add thousands of texts that differ in
            // their zeros.
            if (length != static_cast<long long>(exact.digits.size()) + 1 && length < 11512)
                continue;
            Text nudged = exact;
            const auto zeros = static_cast<std::size_t>(length) - exact.digits.size() - 1;
            nudged.digits.append(zeros, '0');
            nudged.digits += '1';
            nudged.exponent -= static_cast<long long>(zeros) + 1;
            texts.push_back(nudged);
        }
        for (Text& text : texts) {
            for (const bool negative : {false, true}) {
                text.negative = negative;
                CheckText(t, text, TextLongest);
            }
        }
    }
}

// --- The table --------------------------------------------------------------------------------

void CheckTable(Tally& t)
{
    // A file that cannot be opened makes the loop below end at once; main notices this by the zero
    // count of table rows.
    std::ifstream in(AWARD_CASES);
    std::string line;
    std::getline(in, line); // the header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string level, text, bits;
        std::getline(fields, level, ',');
        std::getline(fields, text, ',');
        std::getline(fields, bits, ',');
        // The challenge rating comes from its bits in hexadecimal, not from its text, so a fault
        // in the decimal reading cannot disturb the check of the rule.
        const float cr =
            std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16)));
        CheckRule(t, RuleRows, std::stoi(level), cr);

        const SoftExtended glibc = Strtold(text);
        SoftExtended read;
        // This goes through StrToFloat, the full conversion with its own syntax, not the bare
        // digit reader that the random texts use. It throws where strtold gives an infinity, so an
        // exception is turned into one; if strtold has a finite value there, the check fails.
        try {
            const Extended value = StrToFloat(std::u16string(text.begin(), text.end()), u'.');
            read = SoftExtended::FromBits(Bits(value).signExponent, Bits(value).significand);
        } catch (const std::exception&) {
            read = SoftExtended::FromBits(text[0] == '-' ? 0xFFFF : 0x7FFF, integerBit);
        }
        // The text is followed down to the single as well, since rounding twice, first to extended
        // and then to single, has to match the FPU at both steps.
        const auto single = std::bit_cast<std::uint32_t>(read.ToFloat());
        const auto hardware = std::bit_cast<std::uint32_t>(HardwareSingle(FromSoft(glibc)));
        Check(t, TextRows, Same(read, glibc) && single == hardware,
              text + ": reader " + Hex(read) + ", strtold " + Hex(glibc));
    }
}

// --- Cases for another build -----------------------------------------------------------------

void Store(Case& c, int i, SoftExtended x)
{
    c.significands[i] = x.Significand();
    c.signExponents[i] = x.SignExponent();
}

int WriteCases(const char* file, std::uint64_t count, std::uint64_t seed)
{
    std::ofstream out(file, std::ios::binary);
    Random r(seed);
    // Testing the stream as well stops the loop at the first failed write instead of drawing the
    // remaining cases.
    for (std::uint64_t n = 0; n < count && out; ++n) {
        Case c{};
        const SoftExtended a = RandomOperand(r);
        Store(c, 0, a);
        Store(c, 1, r.Below(3) == 0 ? RelatedOperand(r, a) : RandomOperand(r));
        Store(c, 2, NearSingleRange(r));
        Store(c, 3, NearIntRange(r));
        c.integer = static_cast<int>(r.Below(2) != 0 ? static_cast<std::uint32_t>(r.Next())
                                                     : r.Between(-1000, 1000));
        c.floatBits = static_cast<std::uint32_t>(r.Next());
        c.level = static_cast<int>(r.Between(-200, 300));
        c.crBits = std::bit_cast<std::uint32_t>(RandomCr(r));
        const Text text = RandomText(r);
        c.exponent = text.exponent;
        c.negative = text.negative;
        // The digits vary in length, so each record is a fixed Case followed by this many bytes.
        // CompareCases needs the count to find where the next record starts.
        c.digits = static_cast<std::uint32_t>(text.digits.size());
        // The struct goes out as it lies in memory, so whatever reads the file must agree on its
        // layout and byte order.
        out.write(reinterpret_cast<const char*>(&c), sizeof c);
        out.write(text.digits.data(), static_cast<std::streamsize>(text.digits.size()));
    }
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file);
        return 1;
    }
    return 0;
}

// The x87's own answers: the FPU's arithmetic, conversions and stores, and glibc's strtold.
Answer X87Answer(const Case& c, const Text& text)
{
    // In the order WriteCases stores them: the two operands, the value near single's range and the
    // value near int's range.
    long double v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = FromSoft(SoftExtended::FromBits(c.signExponents[i], c.significands[i]));
    const long double a = v[0], b = v[1];
    Answer answer{};
    const auto put = [&](Result result, long double x) {
        answer.significands[result] = ToSoft(x).Significand();
        answer.signExponents[result] = ToSoft(x).SignExponent();
    };
    put(Sum, a + b);
    put(Difference, a - b);
    put(Product, a * b);
    put(Quotient, a / b);
    put(FromInteger, static_cast<long double>(c.integer));
    // Both Kind and Result have a FromFloat, so the name must be qualified here and in
    // CompareCases.
    put(Result::FromFloat, static_cast<long double>(std::bit_cast<float>(c.floatBits)));
    const long double award =
        AwardBeforeFloor<long double>(c.level, std::bit_cast<float>(c.crBits));
    put(Award, award);
    put(Reading, FromSoft(Strtold(Spelled(text))));
    answer.singles[0] = std::bit_cast<std::uint32_t>(HardwareSingle(a));
    answer.singles[1] = std::bit_cast<std::uint32_t>(HardwareSingle(v[2]));
    answer.truncated[0] = HardwareTruncate(a);
    answer.truncated[1] = HardwareTruncate(v[3]);
    answer.truncated[2] = HardwareTruncate(award);
    // One bit for each operator, from < in bit 0 to != in bit 5. For 1 and 2 these are <, <= and
    // !=, so 1 + 2 + 32 = 35; with a NaN only != holds, which gives 32.
    answer.comparisons = static_cast<std::uint8_t>((a < b) | (a <= b) << 1 | (a > b) << 2 |
                                                   (a >= b) << 3 | (a == b) << 4 | (a != b) << 5);
    answer.finite = IsFinite(a);
    return answer;
}

void Print(const Tally& total)
{
    for (int k = 0; k < KindCount; ++k) {
        // Leaves out the kinds a mode does not run, such as the table rows when comparing answers.
        if (total.checks[k] == 0)
            continue;
        std::printf("%14llu checks %10llu mismatches  %s\n",
                    static_cast<unsigned long long>(total.checks[k]),
                    static_cast<unsigned long long>(total.mismatches[k]), kindNames[k]);
    }
}

std::uint64_t Mismatches(const Tally& total)
{
    std::uint64_t mismatches = 0;
    for (int k = 0; k < KindCount; ++k)
        mismatches += total.mismatches[k];
    return mismatches;
}

int CompareCases(const char* casesFile, const char* answersFile)
{
    std::ifstream cases(casesFile, std::ios::binary);
    std::ifstream answers(answersFile, std::ios::binary);
    if (!cases || !answers) {
        std::fprintf(stderr, "cannot read %s or %s\n", casesFile, answersFile);
        return 1;
    }
    Tally t;
    std::uint64_t count = 0;
    Case c;
    // Ends when no whole Case is left. The answers are then checked for a surplus, so the two
    // files have to hold the same number of records.
    while (cases.read(reinterpret_cast<char*>(&c), sizeof c)) {
        Text text;
        text.digits.resize(c.digits);
        text.exponent = c.exponent;
        text.negative = c.negative != 0;
        Answer got;
        if (!cases.read(text.digits.data(), c.digits) ||
            !answers.read(reinterpret_cast<char*>(&got), sizeof got)) {
            std::fprintf(stderr, "case %llu: the files end early\n",
                         static_cast<unsigned long long>(count));
            return 1;
        }
        // The x87's answers are worked out here from the case itself and are not in either file,
        // so the files need no FPU to be produced.
        const Answer x87 = X87Answer(c, text);
        const std::string which = "case " + std::to_string(count);
        const auto extended = [&](Kind kind, Result r) {
            const auto soft = SoftExtended::FromBits(got.signExponents[r], got.significands[r]);
            const auto hard = SoftExtended::FromBits(x87.signExponents[r], x87.significands[r]);
            Check(t, kind, Same(soft, hard), which + ": got " + Hex(soft) + ", x87 " + Hex(hard));
        };
        extended(Add, Sum);
        extended(Subtract, Difference);
        extended(Multiply, Product);
        extended(Divide, Quotient);
        extended(FromInt, FromInteger);
        extended(Kind::FromFloat, Result::FromFloat);
        extended(RuleRandom, Award);
        extended(TextRandom, Reading);
        for (int i = 0; i < 2; ++i)
            Check(t, ToSingle, got.singles[i] == x87.singles[i], which);
        for (int i = 0; i < 2; ++i)
            Check(t, Truncate, got.truncated[i] == x87.truncated[i], which);
        // Counted with the rule rather than with the plain truncations, because a wrong award can
        // cause it on its own.
        Check(t, RuleRandom, got.truncated[2] == x87.truncated[2],
              which + ": the award's truncation");
        Check(t, Compare, got.comparisons == x87.comparisons, which);
        Check(t, Finite, got.finite == x87.finite, which);
        ++count;
    }
    Answer extra;
    if (answers.read(reinterpret_cast<char*>(&extra), sizeof extra)) {
        std::fprintf(stderr, "more answers than cases\n");
        return 1;
    }
    std::printf("extended_proof: %llu cases of %s against the x87\n",
                static_cast<unsigned long long>(count), answersFile);
    Print(t);
    // Two empty files have no mismatch either, so at least one case is required to pass.
    const bool pass = count > 0 && Mismatches(t) == 0;
    std::printf("%s\n", pass ? "PASS: the answers are the x87's bits" : "FAIL");
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "--write-cases" && (argc == 4 || argc == 5))
        return WriteCases(argv[2], std::strtoull(argv[3], nullptr, 10),
                          argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 1);
    if (mode == "--compare-cases" && argc == 4)
        return CompareCases(argv[2], argv[3]);
    // Reached by an unknown option and by a known one with the wrong number of arguments. Without
    // this the text would be taken for COUNT, which strtoull reads as 0.
    if (mode.starts_with("--")) {
        std::fprintf(stderr,
                     "usage: %s [COUNT [SEED [THREADS]]] | --write-cases FILE COUNT "
                     "[SEED] | --compare-cases FILE ANSWERS\n",
                     argv[0]);
        return 2;
    }
    const std::uint64_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100000000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const unsigned threads = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 6;
    const auto start = std::chrono::steady_clock::now();

    Tally total;
    // The fixed cases run first, on this thread and straight into the total, so they are checked
    // even when COUNT is 0.
    CheckTable(total);
    CheckLongestMidpoints(total);
    if (total.checks[RuleRows] == 0) {
        std::fprintf(stderr, "cannot read %s\n", AWARD_CASES);
        return 1;
    }

    // Blocks of cases, each with its own generator seeded from SEED and the block's number.
    constexpr std::uint64_t blockSize = 1 << 14;
    // Rounds up so that a last partial block counts: 20,000 cases need 2 blocks of 16,384.
    const std::uint64_t blocks = (count + blockSize - 1) / blockSize;
    std::atomic<std::uint64_t> nextBlock{0};
    // At least one tally, and so one worker, even for a thread count of 0. The vector gets its
    // full size before any thread starts and is not resized, because the workers hold references
    // to its elements.
    std::vector<Tally> tallies(std::max(1u, threads));
    std::vector<std::thread> workers;
    for (Tally& tally : tallies) {
        workers.emplace_back([&, seed, count] {
            // Each worker takes the next free block until none is left, so slow blocks do not hold
            // up the others. Which thread gets a block changes only whose tally counts it.
            for (std::uint64_t block; (block = nextBlock.fetch_add(1)) < blocks;) {
                // The seed depends on SEED and the block alone, not on the thread. With a plain
                // sum, seed 1 with block 1 would repeat seed 2 with block 0; the multiplier moves
                // the seeds far apart.
                Random r(seed * 0x9E3779B97F4A7C15u + block);
                // Cuts the last block short: with 20,000 cases block 1 runs from 16,384 to 19,999.
                const std::uint64_t end = std::min(count, (block + 1) * blockSize);
                for (std::uint64_t i = block * blockSize; i < end; ++i) {
                    CheckOperations(tally, r);
                    CheckRule(tally, RuleRandom, static_cast<int>(r.Between(-200, 300)),
                              RandomCr(r));
                    CheckText(tally, RandomText(r));
                }
            }
        });
    }
    // The tallies are plain integers, so they may be read only after all the workers have been
    // joined.
    for (std::thread& worker : workers)
        worker.join();
    for (const Tally& tally : tallies)
        total.Add(tally);

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("extended_proof: %llu random cases, seed %llu, %u threads, %.1f s\n",
                static_cast<unsigned long long>(count), static_cast<unsigned long long>(seed),
                threads, seconds);
    Print(total);
    const std::uint64_t mismatches = Mismatches(total);
    std::printf("%s\n", mismatches == 0 ? "PASS: the soft type and the reader give the x87's bits"
                                        : "FAIL");
    return mismatches == 0 ? 0 : 1;
}
