/*
 * Turns text into a floating value in two stages. Scan must consume the whole text and reduces it
 * to a sign, a digit string and a power of ten; DecimalToExtended then makes the value. Digits
 * stay characters until that call, so scanning rounds nothing. StrToFloat turns a failure of
 * either stage into the same error.
 */
#include "conversions/floatconversion.h"

#include "conversions/exceptions.h"
#include "number/decimal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace {

constexpr int exponentCutOff = 500;

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The scanned text as plain digits and a power of ten, with no decimal point.
struct Decimal {
    bool negative = false;
    // The value is these digits times ten to the exponent: "12.50" becomes "1250" with exponent
    // -2.
    std::string digits;
    long long exponent = 0;
};

class Scanner {
public:
    explicit Scanner(std::u16string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool Take(char16_t c)
    {
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    std::optional<int> TakeDigit()
    {
        if (AtEnd() || !IsDigit(text_[pos_]))
            return std::nullopt;
        return text_[pos_++] - u'0';
    }
    void SkipSpaces()
    {
        while (Take(u' ')) {
        }
    }

private:
    std::u16string_view text_;
    std::size_t pos_ = 0;
};

std::optional<Decimal> Scan(std::u16string_view text, char16_t separator)
{
    Scanner in(text);
    Decimal number;
    number.digits.reserve(text.size());
    in.SkipSpaces();
    number.negative = in.Take(u'-');
    if (!number.negative)
        in.Take(u'+');
    bool consumed = false;
    while (const auto digit = in.TakeDigit()) {
        number.digits += static_cast<char>('0' + *digit);
        consumed = true;
    }
    if (in.Take(separator)) {
        // A separator alone is enough: "." passes with no digits at all.
        consumed = true;
        while (const auto digit = in.TakeDigit()) {
            number.digits += static_cast<char>('0' + *digit);
            --number.exponent;
        }
    }
    if (!consumed)
        return std::nullopt;
    if (in.Take(u'e') || in.Take(u'E')) {
        const bool negativeExponent = in.Take(u'-');
        if (!negativeExponent)
            in.Take(u'+');
        // The limit is tested before each digit, so the largest result is 499 * 10 + 9 = 4999, far
        // from overflowing an int.
        int exponent = 0;
        // Past the cut-off a further digit is left unread, so it refuses the text below.
        while (exponent < exponentCutOff) {
            const auto digit = in.TakeDigit();
            // No digits after the "e" is accepted as exponent 0, so "1e" reads as 1.
            if (!digit)
                break;
            exponent = exponent * 10 + *digit;
        }
        // Added to the shift left by the fraction: "1.5e3" is "15" with -1 + 3 = 2.
        number.exponent += negativeExponent ? -exponent : exponent;
    }
    in.SkipSpaces();
    if (!in.AtEnd())
        return std::nullopt;
    return number;
}

} // namespace

Extended StrToFloat(std::u16string_view text, char16_t decimalSeparator)
{
    // Overflow is refused; an underflow to a tiny value or zero is kept.
    if (const auto number = Scan(text, decimalSeparator))
        if (const auto value =
                DecimalToExtended(number->negative, number->digits, number->exponent))
            return *value;
    std::u16string message;
    message.reserve(text.size() + 40);
    message.append(u"'").append(text).append(u"' is not a valid floating point value");
    throw EConvertError(std::move(message));
}
