#include "number/softextended.h"

#include "number/bitcast.h"
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

namespace {

constexpr int bias = 16383;
constexpr std::uint16_t signMask = 0x8000;
constexpr std::uint16_t maxField = 0x7FFF;
constexpr std::uint64_t integerBit = std::uint64_t{1} << 63;
constexpr std::uint64_t quietBit = std::uint64_t{1} << 62;
// The exponent of a subnormal's last bit, and of the smallest normal's: 2^(1 - 16383 - 63).
constexpr long long minUlp = 1 - bias - 63;

// A 128-bit magnitude in two words: no compiler's 128-bit type, which wasm32 and armhf lack.
struct Wide {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

Wide Multiply(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32;
    const std::uint64_t bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFF) + (highLow & 0xFFFFFFFF);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

// A finite value as significand * 2^exponent, the significand normalised (top bit set) unless
// it is zero.
struct Unpacked {
    bool negative;
    std::uint64_t significand;
    long long exponent;
};

Unpacked Unpack(SoftExtended x)
{
    const int field = x.SignExponent() & maxField;
    Unpacked u{x.SignBit(), x.Significand(), (field == 0 ? 1 : field) - bias - 63};
    if (u.significand != 0) {
        const int shift = std::countl_zero(u.significand);
        u.significand <<= shift;
        u.exponent -= shift;
    }
    return u;
}

bool IsZero(SoftExtended x)
{
    return (x.SignExponent() & maxField) == 0 && x.Significand() == 0;
}

SoftExtended Zero(bool negative)
{
    return SoftExtended::FromBits(negative ? signMask : 0, 0);
}

SoftExtended Infinity(bool negative)
{
    return SoftExtended::FromBits((negative ? signMask : 0) | maxField, integerBit);
}

// What the x87 gives for an invalid operation (inf - inf, 0 * inf, 0 / 0, inf / inf).
SoftExtended DefaultNaN()
{
    return SoftExtended::FromBits(signMask | maxField, integerBit | quietBit);
}

SoftExtended Quieted(SoftExtended x)
{
    return SoftExtended::FromBits(x.SignExponent(), x.Significand() | quietBit);
}

// The x87's choice when an operand is a NaN: a quiet NaN over a signalling one, else the
// larger significand, then made quiet.
SoftExtended PropagateNaN(SoftExtended a, SoftExtended b)
{
    if (!a.IsNaN())
        return Quieted(b);
    if (!b.IsNaN())
        return Quieted(a);
    const bool aQuiet = (a.Significand() & quietBit) != 0;
    const bool bQuiet = (b.Significand() & quietBit) != 0;
    if (aQuiet != bQuiet)
        return Quieted(aQuiet ? a : b);
    return Quieted(a.Significand() >= b.Significand() ? a : b);
}

// The magnitude m (128 bits), shifted right by `shift` bits: the kept part, the first bit
// dropped, and whether anything below that is non-zero.
struct Shifted {
    std::uint64_t kept;
    bool half;
    bool rest;
};

// Every caller shifts by at least 64.
Shifted ShiftRight(Wide m, long long shift, bool sticky)
{
    if (shift == 64)
        return {m.high, (m.low >> 63) != 0, (m.low << 1) != 0 || sticky};
    if (shift > 64 && shift < 128) {
        const int s = static_cast<int>(shift - 64);
        const std::uint64_t below = (std::uint64_t{1} << (s - 1)) - 1;
        return {m.high >> s, ((m.high >> (s - 1)) & 1) != 0,
                (m.high & below) != 0 || m.low != 0 || sticky};
    }
    if (shift == 128)
        return {0, (m.high >> 63) != 0, (m.high << 1) != 0 || m.low != 0 || sticky};
    return {0, false, true}; // shift > 128: all of a non-zero m lies below the half
}

} // namespace

SoftExtended SoftExtended::Rounded(bool negative, std::uint64_t high, std::uint64_t low,
                                   bool sticky, long long exponent)
{
    if (high == 0 && low == 0)
        return Zero(negative);
    // Normalised: the top bit of the 128 set, so the value's binary exponent is e + 127.
    Wide m{high, low};
    const int lead = high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(low);
    if (lead >= 64) {
        m = {low << (lead - 64), 0};
    } else if (lead > 0) {
        m = {(high << lead) | (low >> (64 - lead)), low << lead};
    }
    const long long e = exponent - lead;
    long long ulp = e + 64;
    if (ulp < minUlp)
        ulp = minUlp;
    const Shifted s = ShiftRight(m, ulp - e, sticky);
    std::uint64_t significand = s.kept;
    if (s.half && (s.rest || (significand & 1) != 0)) {
        ++significand;
        if (significand == 0) { // carried out of the 64 bits
            significand = integerBit;
            ++ulp;
        }
    }
    if (significand == 0)
        return Zero(negative);
    const std::uint16_t sign = negative ? signMask : 0;
    if ((significand & integerBit) == 0) // subnormal: its last bit is 2^minUlp
        return FromBits(sign, significand);
    const long long field = ulp + 63 + bias;
    if (field >= maxField)
        return Infinity(negative);
    return FromBits(sign | static_cast<std::uint16_t>(field), significand);
}

SoftExtended::SoftExtended(int value)
{
    if (value == 0)
        return;
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                 : static_cast<std::uint64_t>(value);
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    signExponent_ = static_cast<std::uint16_t>((negative ? signMask : 0) | (bias + 63 - shift));
}

SoftExtended::SoftExtended(float value)
{
    const auto bits = BitCast<std::uint32_t>(value);
    const std::uint16_t sign = (bits >> 31) != 0 ? signMask : 0;
    const int field = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint64_t fraction = bits & 0x7FFFFF;
    if (field == 0xFF) {
        // The x87 loads a NaN made quiet, its payload at the top of the fraction.
        significand_ = fraction == 0 ? integerBit : integerBit | quietBit | (fraction << 40);
        signExponent_ = sign | maxField;
        return;
    }
    if (field == 0 && fraction == 0) {
        signExponent_ = sign;
        return;
    }
    // A normal single is 1.f * 2^(field - 127); a subnormal 0.f * 2^-126, normalised here.
    std::uint64_t significand = (field == 0 ? 0 : integerBit) | (fraction << 40);
    int exponent = field == 0 ? -126 : field - 127;
    const int shift = std::countl_zero(significand);
    significand <<= shift;
    exponent -= shift;
    significand_ = significand;
    signExponent_ = static_cast<std::uint16_t>(sign | (exponent + bias));
}

bool SoftExtended::IsNaN() const
{
    return (signExponent_ & maxField) == maxField && (significand_ << 1) != 0;
}

bool SoftExtended::IsInfinite() const
{
    return (signExponent_ & maxField) == maxField && (significand_ << 1) == 0;
}

bool SoftExtended::IsFinite() const
{
    return (signExponent_ & maxField) != maxField;
}

float SoftExtended::ToFloat() const
{
    const std::uint32_t sign = SignBit() ? 0x80000000u : 0;
    if (IsNaN()) {
        const auto payload = static_cast<std::uint32_t>((significand_ >> 40) & 0x3FFFFF);
        return BitCast<float>(sign | 0x7FC00000u | payload);
    }
    if (IsInfinite())
        return BitCast<float>(sign | 0x7F800000u);
    if (IsZero(*this))
        return BitCast<float>(sign);
    const Unpacked u = Unpack(*this);
    // The single's last bit: 2^(e - 23) for a value in [2^e, 2^(e+1)), at least 2^-149.
    long long ulp = u.exponent + 63 - 23;
    if (ulp < -149)
        ulp = -149;
    const Shifted s = ShiftRight({u.significand, 0}, ulp - u.exponent + 64, false);
    std::uint64_t m = s.kept;
    if (s.half && (s.rest || (m & 1) != 0))
        ++m;
    if (m == (std::uint64_t{1} << 24)) {
        m >>= 1;
        ++ulp;
    }
    if (m < (std::uint64_t{1} << 23)) // subnormal or zero, its last bit 2^-149
        return BitCast<float>(sign | static_cast<std::uint32_t>(m));
    const long long field = ulp + 23 + 127;
    if (field >= 0xFF)
        return BitCast<float>(sign | 0x7F800000u);
    return BitCast<float>(sign | static_cast<std::uint32_t>(field) << 23 |
                          (static_cast<std::uint32_t>(m) & 0x7FFFFF));
}

int SoftExtended::TruncateToInt() const
{
    if (!IsFinite())
        return INT_MIN;
    if (IsZero(*this))
        return 0;
    const Unpacked u = Unpack(*this);
    if (u.exponent >= 0) // at least 2^63
        return INT_MIN;
    if (u.exponent <= -64) // below 1
        return 0;
    const std::uint64_t magnitude = u.significand >> -u.exponent;
    if (u.negative) {
        if (magnitude > std::uint64_t{1} << 31)
            return INT_MIN;
        return static_cast<int>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > static_cast<std::uint64_t>(INT_MAX))
        return INT_MIN;
    return static_cast<int>(magnitude);
}

namespace {

// a + b, or a - b when `subtract`.
SoftExtended Add(SoftExtended a, SoftExtended b, bool subtract)
{
    if (a.IsNaN() || b.IsNaN())
        return PropagateNaN(a, b);
    const bool bNegative = b.SignBit() != subtract;
    if (a.IsInfinite()) {
        if (b.IsInfinite() && a.SignBit() != bNegative)
            return DefaultNaN();
        return a;
    }
    if (b.IsInfinite())
        return Infinity(bNegative);
    if (IsZero(a) && IsZero(b)) // to nearest, the sum of zeros is -0 only if both are
        return Zero(a.SignBit() && bNegative);
    if (IsZero(b))
        return a;
    if (IsZero(a))
        return SoftExtended::FromBits(
            static_cast<std::uint16_t>((b.SignExponent() & maxField) | (bNegative ? signMask : 0)),
            b.Significand());

    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    y.negative = bNegative;
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand))
        std::swap(x, y);
    // x the larger magnitude: x's significand at the top of 128 bits, y's aligned below it.
    const long long distance = x.exponent - y.exponent;
    const Wide big{x.significand, 0};
    Wide small;
    bool sticky = false;
    if (distance == 0) {
        small = {y.significand, 0};
    } else if (distance < 64) {
        const int d = static_cast<int>(distance);
        small = {y.significand >> d, y.significand << (64 - d)};
    } else if (distance == 64) {
        small = {0, y.significand};
    } else if (distance < 128) {
        const int d = static_cast<int>(distance - 64);
        small = {0, y.significand >> d};
        sticky = (y.significand << (64 - d)) != 0;
    } else {
        sticky = true;
    }
    long long exponent = x.exponent - 64;
    if (x.negative == y.negative) {
        const std::uint64_t low = big.low + small.low;
        const std::uint64_t highWithoutCarry = big.high + small.high;
        const std::uint64_t high = highWithoutCarry + (low < big.low ? 1 : 0);
        Wide sum{high, low};
        if (highWithoutCarry < big.high || high < highWithoutCarry) {
            // carried past 128 bits: keep the top 128
            sticky = sticky || (sum.low & 1) != 0;
            sum = {(sum.high >> 1) | integerBit, (sum.low >> 1) | (sum.high << 63)};
            ++exponent;
        }
        return SoftExtended::Rounded(x.negative, sum.high, sum.low, sticky, exponent);
    }
    // The true small part lies just above what was kept of it when sticky: subtract one more
    // unit and keep the sticky for the fraction left over.
    Wide difference{big.high - small.high, big.low - small.low};
    if (big.low < small.low)
        --difference.high;
    if (sticky) {
        if (difference.low == 0)
            --difference.high;
        --difference.low;
    }
    if (difference.high == 0 && difference.low == 0 && !sticky)
        return Zero(false); // exact cancellation gives +0 when rounding to nearest
    return SoftExtended::Rounded(x.negative, difference.high, difference.low, sticky, exponent);
}

} // namespace

SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    return Add(a, b, false);
}

SoftExtended operator-(SoftExtended a, SoftExtended b)
{
    return Add(a, b, true);
}

SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    if (a.IsNaN() || b.IsNaN())
        return PropagateNaN(a, b);
    const bool negative = a.SignBit() != b.SignBit();
    if (a.IsInfinite() || b.IsInfinite()) {
        if (IsZero(a) || IsZero(b))
            return DefaultNaN();
        return Infinity(negative);
    }
    if (IsZero(a) || IsZero(b))
        return Zero(negative);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    const Wide product = Multiply(x.significand, y.significand);
    return SoftExtended::Rounded(negative, product.high, product.low, false,
                                 x.exponent + y.exponent);
}

SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    if (a.IsNaN() || b.IsNaN())
        return PropagateNaN(a, b);
    const bool negative = a.SignBit() != b.SignBit();
    if (a.IsInfinite())
        return b.IsInfinite() ? DefaultNaN() : Infinity(negative);
    if (b.IsInfinite())
        return Zero(negative);
    if (IsZero(b))
        return IsZero(a) ? DefaultNaN() : Infinity(negative);
    if (IsZero(a))
        return Zero(negative);
    const Unpacked x = Unpack(a);
    const Unpacked y = Unpack(b);
    // Both significands in [2^63, 2^64): the quotient x * 2^65 / y has 65 or 66 bits, one by
    // one by restoring division, and the remainder says whether it is exact.
    std::uint64_t remainder = x.significand;
    bool carry = false; // the remainder's bit 64 after a doubling
    Wide quotient;
    for (int bit = 0; bit <= 65; ++bit) {
        if (bit > 0) {
            carry = (remainder >> 63) != 0;
            remainder <<= 1;
        }
        quotient = {(quotient.high << 1) | (quotient.low >> 63), quotient.low << 1};
        // With the carry the remainder is above the divisor, and the wrapped subtraction
        // gives the true difference, which is below the divisor and so fits.
        if (carry || remainder >= y.significand) {
            remainder -= y.significand;
            quotient.low |= 1;
        }
    }
    return SoftExtended::Rounded(negative, quotient.high, quotient.low, remainder != 0,
                                 x.exponent - y.exponent - 65);
}

bool operator==(SoftExtended a, SoftExtended b)
{
    return (a <=> b) == std::partial_ordering::equivalent;
}

std::partial_ordering operator<=>(SoftExtended a, SoftExtended b)
{
    if (a.IsNaN() || b.IsNaN())
        return std::partial_ordering::unordered;
    if (IsZero(a) && IsZero(b))
        return std::partial_ordering::equivalent;
    if (a.SignBit() != b.SignBit())
        return a.SignBit() ? std::partial_ordering::less : std::partial_ordering::greater;
    // Same sign: the encodings order the magnitudes, exponent field first.
    const int aField = a.SignExponent() & maxField, bField = b.SignExponent() & maxField;
    if (aField == bField && a.Significand() == b.Significand())
        return std::partial_ordering::equivalent;
    const bool aLarger = aField != bField ? aField > bField : a.Significand() > b.Significand();
    return aLarger != a.SignBit() ? std::partial_ordering::greater : std::partial_ordering::less;
}
