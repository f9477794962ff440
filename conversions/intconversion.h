#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whole-number text as the spin edits read it: leading spaces (code 32 only), then either an
// optional sign and decimal digits within the 32-bit range, or a "$", "x" or "0x" prefix and
// at most eight hexadecimal digits taken as a 32-bit two's-complement value. Nothing may
// follow the digits. Returns no value when the text does not convert.
std::optional<int> StrToIntOpt(std::u16string_view text);

// A whole number as the fields and panels show it: decimal digits, a leading "-" for a
// negative value, no grouping.
std::u16string IntToStr(int value);
