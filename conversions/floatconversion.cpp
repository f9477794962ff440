/*
 * Reads a number in two stages. Scan walks the text once through Scanner and gathers a sign, a
 * digit string and a power of ten, without rounding; DecimalToExtended then makes the value from
 * them. If either yields nothing, StrToFloat throws. The one-argument form supplies the current
 * locale separator.
 */
#include "conversions/floatconversion.h"

#include "conversions/decimalseparator.h"
#include "conversions/exceptions.h"
#include "rules/decimal.h"

#include <optional>
#include <string>

namespace {

constexpr int exponentCutOff = 500;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The scanned text as plain digits and a power of ten, with no decimal point.
struct Decimal {
    bool negative = false;
    std::string digits;
    long long exponent = 0;
};

class Scanner {
public:
    explicit Scanner(const QString& text) : text_(text) {}

    bool AtEnd() const { return pos_ == text_.size(); }
    bool Take(QChar c)
    {
        // A mismatch leaves the position alone, so callers can try one character after another.
        if (AtEnd() || text_[pos_] != c)
            return false;
        ++pos_;
        return true;
    }
    std::optional<int> TakeDigit()
    {
        if (AtEnd() || !IsDigit(text_[pos_]))
            return std::nullopt;
        return text_[pos_++].unicode() - u'0';
    }
    void SkipSpaces()
    {
        while (Take(u' ')) {
        }
    }

private:
    // Held by reference, so the text must outlive the scanner.
    const QString& text_;
    qsizetype pos_ = 0;
};

std::optional<Decimal> Scan(const QString& text, QChar separator)
{
    Scanner in(text);
    Decimal number;
    number.digits.reserve(static_cast<std::size_t>(text.size()));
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
        // A lone separator is enough for Scan: it gives no digits and exponent 0.
        consumed = true;
        while (const auto digit = in.TakeDigit()) {
            number.digits += static_cast<char>('0' + *digit);
            // With a point as separator, "12.5" becomes digits 125 and exponent -1.
            --number.exponent;
        }
    }
    if (!consumed)
        return std::nullopt;
    if (in.Take(u'e') || in.Take(u'E')) {
        const bool negativeExponent = in.Take(u'-');
        if (!negativeExponent)
            in.Take(u'+');
        // Stays 0 when no digit follows, so "1e" scans like "1". The largest value the loop can
        // reach is 4999, from 499 and a final 9, so it cannot overflow.
        int exponent = 0;
        // Past the cut-off a further digit is left unread, so it refuses the text below.
        while (exponent < exponentCutOff) {
            const auto digit = in.TakeDigit();
            if (!digit)
                break;
            exponent = exponent * 10 + *digit;
        }
        number.exponent += negativeExponent ? -exponent : exponent;
    }
    in.SkipSpaces();
    // Leftovers refuse the text: "1e5000" stops reading at 500 and leaves a 0.
    if (!in.AtEnd())
        return std::nullopt;
    return number;
}

} // namespace

Extended StrToFloat(const QString& text, QChar decimalSeparator)
{
    // Overflow is refused; an underflow to a tiny value or zero is kept.
    if (const auto number = Scan(text, decimalSeparator))
        if (const auto value =
                DecimalToExtended(number->negative, number->digits, number->exponent))
            return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

Extended StrToFloat(const QString& text)
{
    return StrToFloat(text, DecimalSeparator());
}
