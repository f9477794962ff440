#pragma once

// Extended: the x87's extended format (64-bit significand, exponents of 15 bits, each
// operation rounded to nearest with ties to even), whatever long double is on the target.
// Where long double is that format (x86 and x86-64, MinGW among them) it is long double and the
// FPU computes; elsewhere (binary128 on aarch64 and WebAssembly, double on armhf) it is
// SoftExtended, which gives the same bits. WYRMTALLY_SOFT_EXTENDED takes the soft type on x86
// too, to test it there.

#include "number/softextended.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#if LDBL_MANT_DIG == 64 && LDBL_MIN_EXP == -16381 && LDBL_MAX_EXP == 16384
#define WYRMTALLY_X87_LONG_DOUBLE 1
#else
#define WYRMTALLY_X87_LONG_DOUBLE 0
#endif

#if WYRMTALLY_X87_LONG_DOUBLE && !defined(WYRMTALLY_SOFT_EXTENDED)
#define WYRMTALLY_NATIVE_EXTENDED 1
using Extended = long double;
#else
#define WYRMTALLY_NATIVE_EXTENDED 0
using Extended = SoftExtended;
#endif

// An extended value's encoding: sign and biased exponent, then the significand.
struct ExtendedBits {
    std::uint16_t signExponent;
    std::uint64_t significand;
    bool operator==(const ExtendedBits&) const = default;
};

inline ExtendedBits Bits(SoftExtended value)
{
    return {value.SignExponent(), value.Significand()};
}

inline bool IsFinite(SoftExtended value)
{
    return value.IsFinite();
}

inline int TruncateToInt(SoftExtended value)
{
    return value.TruncateToInt();
}

inline bool IsFinite(long double value)
{
    return std::isfinite(value);
}

// Toward zero as the x87 stores an integer: INT_MIN outside int's range, where a plain cast
// would be undefined.
inline int TruncateToInt(long double value)
{
    if (!(value > -2147483649.0L && value < 2147483648.0L))
        return INT_MIN;
    return static_cast<int>(value);
}

#if WYRMTALLY_X87_LONG_DOUBLE
// The x87's own encoding in memory (little-endian x86 only): the significand, then the sign
// and exponent.
inline SoftExtended ToSoft(long double value)
{
    std::uint64_t significand;
    std::uint16_t signExponent;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof bytes);
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&signExponent, bytes + sizeof significand, sizeof signExponent);
    return SoftExtended::FromBits(signExponent, significand);
}

inline long double FromSoft(SoftExtended value)
{
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = value.Significand();
    const std::uint16_t signExponent = value.SignExponent();
    std::memcpy(bytes, &significand, sizeof significand);
    std::memcpy(bytes + sizeof significand, &signExponent, sizeof signExponent);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline ExtendedBits Bits(long double value)
{
    return Bits(ToSoft(value));
}
#endif

#if WYRMTALLY_NATIVE_EXTENDED
inline Extended ToExtended(SoftExtended value)
{
    return FromSoft(value);
}
#else
inline Extended ToExtended(SoftExtended value)
{
    return value;
}
#endif
