#pragma once

#include <compare>
#include <cstdint>

// The x87's extended format in software: a sign, a 15-bit exponent biased by 16383 and a
// 64-bit significand whose integer bit is explicit, subnormals down to 2^-16445. Each
// operation rounds to nearest with ties to even, as the x87 does with its precision set to
// extended, and gives the bits the x87 gives, infinities and NaNs included. Only the encodings
// the x87 itself produces are supported (no unnormals or pseudo-denormals).
class SoftExtended {
public:
    constexpr SoftExtended() = default; // +0
    // Exact, and implicit as for long double, so that 300 * cr reads as the rule writes it.
    SoftExtended(int value);
    SoftExtended(float value);
    // A double is not exact in general: say which rounding is meant instead.
    SoftExtended(double) = delete;
    SoftExtended(long double) = delete;

    static constexpr SoftExtended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        SoftExtended x;
        x.signExponent_ = signExponent;
        x.significand_ = significand;
        return x;
    }
    // (high * 2^64 + low) * 2^exponent, plus a further fraction below low's last bit when
    // `sticky`, rounded to nearest with ties to even: to infinity past the largest value, to a
    // subnormal or zero below the smallest normal one.
    static SoftExtended Rounded(bool negative, std::uint64_t high, std::uint64_t low, bool sticky,
                                long long exponent);

    std::uint16_t SignExponent() const { return signExponent_; }
    std::uint64_t Significand() const { return significand_; }

    bool SignBit() const { return (signExponent_ & 0x8000) != 0; }
    bool IsNaN() const;
    bool IsInfinite() const;
    bool IsFinite() const;

    // To single precision, as the x87 stores a single: nearest with ties to even, subnormals,
    // infinity past the range, a NaN's leading payload bits kept and made quiet.
    float ToFloat() const;
    // Toward zero; a NaN, an infinity and anything outside int's range give INT_MIN, the
    // x87's "integer indefinite".
    int TruncateToInt() const;

    SoftExtended operator-() const { return FromBits(signExponent_ ^ 0x8000, significand_); }
    friend SoftExtended operator+(SoftExtended a, SoftExtended b);
    friend SoftExtended operator-(SoftExtended a, SoftExtended b);
    friend SoftExtended operator*(SoftExtended a, SoftExtended b);
    friend SoftExtended operator/(SoftExtended a, SoftExtended b);
    SoftExtended& operator+=(SoftExtended b) { return *this = *this + b; }
    SoftExtended& operator-=(SoftExtended b) { return *this = *this - b; }
    SoftExtended& operator*=(SoftExtended b) { return *this = *this * b; }
    SoftExtended& operator/=(SoftExtended b) { return *this = *this / b; }

    // IEEE comparisons: a NaN is unordered with everything, -0 equals +0.
    friend bool operator==(SoftExtended a, SoftExtended b);
    friend std::partial_ordering operator<=>(SoftExtended a, SoftExtended b);

private:
    std::uint64_t significand_ = 0;
    std::uint16_t signExponent_ = 0;
};
