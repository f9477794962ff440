#pragma once

// The cases bench/extended_proof writes for the x87 model compiled elsewhere (the WebAssembly
// check of tests/wasm/), and what that build answers: fixed records, little-endian as both x86
// and WebAssembly are, copied with memcpy.
//
//     cases file:   Case, then Case::digits bytes '0'..'9', for each case
//     answers file: Answer for each case

#include <cstdint>

struct Case {
    std::uint64_t significands[4]; // a, b, one near single's range, one near int's
    std::uint16_t signExponents[4];
    std::int32_t integer;    // to convert
    std::uint32_t floatBits; // to convert
    std::int32_t level;      // the rule's party level
    std::uint32_t crBits;    // and challenge rating
    std::int64_t exponent;   // the text: digits * 10^exponent, negated when `negative`
    std::uint32_t negative;
    std::uint32_t digits;
};
static_assert(sizeof(Case) == 72);

// Each extended result as its significand and sign-exponent.
enum Result { Sum, Difference, Product, Quotient, FromInteger, FromFloat, Award, Reading, Results };

struct Answer {
    std::uint64_t significands[Results];
    std::uint16_t signExponents[Results];
    std::uint32_t singles[2];  // a and the near-single value rounded to single
    std::int32_t truncated[3]; // a, the near-int value and the award, toward zero
    std::uint8_t comparisons;  // a < b, <=, >, >=, ==, != as bits 0 to 5
    std::uint8_t finite;       // whether a is finite
    std::uint8_t padding[2];
};
static_assert(sizeof(Answer) == 104);
