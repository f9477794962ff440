#include "conversions/floatconversion.h"

#include "conversions/decimalseparator.h"
#include "conversions/exceptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr int exponentCutOff = 500;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The scanned text as plain digits and a power of ten, with no decimal point, so the C
// library's locale can not change how it is read.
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
    if (!in.AtEnd())
        return std::nullopt;
    return number;
}

std::optional<long double> Value(const Decimal& number)
{
    const std::size_t first = number.digits.find_first_not_of('0');
    if (first == std::string::npos)
        return number.negative ? -0.0L : 0.0L;
    // At or past 10^(max_exponent10 + 1) the value overflows whatever its digits: refused
    // without reading millions of digits again.
    const long long leading =
        static_cast<long long>(number.digits.size() - first) + number.exponent;
    if (leading > std::numeric_limits<long double>::max_exponent10 + 1)
        return std::nullopt;
    std::string text = number.negative ? "-" : "";
    text.append(number.digits, first).append("e").append(std::to_string(number.exponent));
    const long double value = std::strtold(text.c_str(), nullptr);
    if (std::isinf(value)) // overflow; an underflow to a tiny value or zero is kept
        return std::nullopt;
    return value;
}

} // namespace

long double StrToFloat(const QString& text, QChar decimalSeparator)
{
    if (const auto number = Scan(text, decimalSeparator))
        if (const auto value = Value(*number))
            return *value;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

long double StrToFloat(const QString& text)
{
    return StrToFloat(text, DecimalSeparator());
}
