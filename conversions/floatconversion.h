#pragma once

#include "number/extended.h"

#include <string_view>

// Text to an extended value, correctly rounded. Accepted: spaces (code 32 only), an optional
// sign, digits, optionally the decimal separator and more digits (at least one digit or the
// separator must come), an optional exponent ("e" or "E", a sign, digits; digits stop counting
// once the exponent reaches 500), then trailing spaces only. A refused text, or one whose
// value overflows the extended range, raises EConvertError naming the whole text.
Extended StrToFloat(std::u16string_view text, char16_t decimalSeparator);
