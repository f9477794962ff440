// The soft type on the cases where an exact implementation is easiest to get wrong, with the
// x87's bits: they run on every CPU, where bench/extended_proof (x86 only) can not.
#include "number/extended.h"
#include "number/softextended.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <ios>
#include <ostream>

namespace {

SoftExtended X(std::uint16_t signExponent, std::uint64_t significand)
{
    return SoftExtended::FromBits(signExponent, significand);
}

const SoftExtended one = X(0x3fff, 0x8000000000000000);
const SoftExtended twoTo64 = X(0x403f, 0x8000000000000000);
const SoftExtended largest = X(0x7ffe, 0xffffffffffffffff);
const SoftExtended smallestNormal = X(0x0001, 0x8000000000000000);
const SoftExtended infinity = X(0x7fff, 0x8000000000000000);
const SoftExtended defaultNaN = X(0xffff, 0xc000000000000000);

struct Operation {
    const char* name;
    char op;
    SoftExtended a, b;
    ExtendedBits result; // as the x87 computes it
};

void PrintTo(const Operation& c, std::ostream* os)
{
    *os << c.name;
}

class SoftArithmetic : public testing::TestWithParam<Operation> {};

// Catches ties not to even, a borrow lost from bits shifted out, subnormal results rounded at
// the wrong place, a missed overflow, and the x87's own answers for the invalid cases.
TEST_P(SoftArithmetic, GivesTheX87Bits)
{
    const Operation& c = GetParam();
    const SoftExtended result = c.op == '+'   ? c.a + c.b
                                : c.op == '-' ? c.a - c.b
                                : c.op == '*' ? c.a * c.b
                                              : c.a / c.b;
    EXPECT_EQ(Bits(result), c.result)
        << std::hex << result.SignExponent() << ":" << result.Significand();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftArithmetic,
    testing::Values(
        Operation{"SumTieToEvenDown", '+', twoTo64, one, {0x403f, 0x8000000000000000}},
        Operation{"SumTieToEvenUp", '+', twoTo64, 3, {0x403f, 0x8000000000000002}},
        // 2^64 - (1/2 + 2^-64): just below the tie, once the dropped bit borrows.
        Operation{"BorrowFromDroppedBits",
                  '-',
                  twoTo64,
                  X(0x3ffe, 0x8000000000000001),
                  {0x403e, 0xffffffffffffffff}},
        Operation{"CancellationIsPlusZero",
                  '-',
                  X(0xbfff, 0xc000000000000000),
                  X(0xbfff, 0xc000000000000000),
                  {0x0000, 0}},
        Operation{"NegativeZerosSum", '+', X(0x8000, 0), X(0x8000, 0), {0x8000, 0}},
        Operation{"SubnormalsSumToNormal",
                  '+',
                  X(0x0000, 0x4000000000000000),
                  X(0x0000, 0x4000000000000000),
                  {0x0001, 0x8000000000000000}},
        Operation{"InfinityMinusInfinity", '-', infinity, infinity, {0xffff, 0xc000000000000000}},
        // (2^32 + 1)^2 = 2^64 + 2^33 + 1, halfway.
        Operation{"ProductTie",
                  '*',
                  X(0x401f, 0x8000000080000000),
                  X(0x401f, 0x8000000080000000),
                  {0x403f, 0x8000000100000000}},
        // 2^-16000 * 1.5 * 2^-445: 1.5 times the smallest subnormal, a tie going to 2.
        Operation{"ProductSubnormalTie",
                  '*',
                  X(0x017f, 0x8000000000000000),
                  X(0x3e42, 0xc000000000000000),
                  {0x0000, 2}},
        Operation{"ProductOverflows", '*', largest, 2, {0x7fff, 0x8000000000000000}},
        Operation{"ZeroTimesInfinity", '*', X(0x8000, 0), infinity, {0xffff, 0xc000000000000000}},
        Operation{"Third", '/', one, 3, {0x3ffd, 0xaaaaaaaaaaaaaaab}},
        Operation{"QuotientSubnormal", '/', smallestNormal, 3, {0x0000, 0x2aaaaaaaaaaaaaab}},
        Operation{"ByZero", '/', -1, X(0, 0), {0xffff, 0x8000000000000000}},
        Operation{"ZeroByZero", '/', X(0, 0), X(0, 0), {0xffff, 0xc000000000000000}},
        // A NaN operand comes back quiet, its payload kept.
        Operation{"SignallingNaNQuieted",
                  '+',
                  one,
                  X(0x7fff, 0x8000000000000001),
                  {0x7fff, 0xc000000000000001}},
        Operation{"LargerNaNWins",
                  '*',
                  X(0x7fff, 0xc000000000000001),
                  X(0xffff, 0xc000000000000002),
                  {0xffff, 0xc000000000000002}}),
    [](const auto& info) { return info.param.name; });

// Catches an ordering of the encodings that forgets the sign, -0 or a NaN's being unordered.
TEST(SoftComparisons, AreIeeeComparisons)
{
    EXPECT_TRUE(X(0x8000, 0) == X(0, 0));
    EXPECT_FALSE(defaultNaN == defaultNaN);
    EXPECT_TRUE(defaultNaN != defaultNaN);
    EXPECT_FALSE(defaultNaN < one || defaultNaN >= one);
    EXPECT_TRUE(X(0x0000, 0x7fffffffffffffff) < smallestNormal);
    EXPECT_TRUE(-largest < -one && -one < X(0x8000, 0) && one < infinity);
    EXPECT_TRUE(SoftExtended(-3) <= -3 && !(SoftExtended(-3) < -3));
}

// Catches single rounding that is not to nearest-even, subnormal singles rounded with all 24
// bits, a wrong overflow threshold, truncation outside int's range, and inexact loads.
TEST(SoftConversions, GiveTheX87Results)
{
    const auto single = [](SoftExtended x) { return std::bit_cast<std::uint32_t>(x.ToFloat()); };
    EXPECT_EQ(single(X(0x3fff, 0x8000008000000000)), 0x3f800000u); // 1 + 2^-24: tie, down
    EXPECT_EQ(single(X(0x3fff, 0x8000018000000000)), 0x3f800002u); // 1 + 3 * 2^-24: tie, up
    EXPECT_EQ(single(X(0x3f69, 0x8000000000000000)), 0x00000000u); // 2^-150: tie, to zero
    EXPECT_EQ(single(X(0x3f6a, 0xc000000000000000)), 0x00000002u); // 3 * 2^-150: tie, up
    EXPECT_EQ(single(X(0x407e, 0xffffff8000000000)), 0x7f800000u); // the threshold: infinity
    EXPECT_EQ(single(X(0x407e, 0xffffff7fffffffff)), 0x7f7fffffu); // just below: the largest
    EXPECT_EQ(single(X(0xffff, 0xc000000000000000)), 0xffc00000u); // a NaN stays one
    EXPECT_EQ(single(X(0x8000, 0)), 0x80000000u);

    EXPECT_EQ(X(0x401d, 0xffffffff00000000).TruncateToInt(), INT_MAX);     // 2^31 - 0.5
    EXPECT_EQ(X(0xc01d, 0xffffffff00000000).TruncateToInt(), INT_MIN + 1); // -2^31 + 0.5
    EXPECT_EQ(X(0x401e, 0x8000000000000000).TruncateToInt(), INT_MIN);     // 2^31: indefinite
    EXPECT_EQ(X(0xbffe, 0xc000000000000000).TruncateToInt(), 0);           // -0.75
    EXPECT_EQ(defaultNaN.TruncateToInt(), INT_MIN);
    EXPECT_EQ(infinity.TruncateToInt(), INT_MIN);

    EXPECT_EQ(Bits(SoftExtended(INT_MIN)), (ExtendedBits{0xc01e, 0x8000000000000000}));
    EXPECT_EQ(Bits(SoftExtended(0x1p-149f)), (ExtendedBits{0x3f6a, 0x8000000000000000}));
    EXPECT_EQ(Bits(SoftExtended(std::bit_cast<float>(0x7f800001u))),
              (ExtendedBits{0x7fff, 0xc000010000000000})); // a signalling NaN loads quiet
}

} // namespace
