/*
 * Converts text to a 32-bit integer, or to no value if it breaks the form. StrToIntOpt skips
 * leading spaces and picks Hexadecimal or Decimal by the prefix. Both need at least one digit and
 * refuse a character that DigitValue does not know in their base.
 */
#include "conversions/intconversion.h"

#include <cstdint>

namespace {

int DigitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    // An "a" in base 10 has value 10, so it is refused with -1.
    return digit < base ? digit : -1;
}

bool IsX(QChar c)
{
    return c == u'x' || c == u'X';
}

std::optional<int> Hexadecimal(QStringView digits)
{
    // Eight digits fill 32 bits exactly, so the value below cannot wrap.
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (QChar c : digits) {
        const int digit = DigitValue(c, 16);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value); // two's complement: $FFFFFFFF is -1
}

std::optional<int> Decimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // The negative side reaches one further: -2147483648 converts, 2147483648 does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (QChar c : text) {
        const int digit = DigitValue(c, 10);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
        // Checked after each digit, so even a very long text cannot overflow the 64-bit value.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

std::optional<int> StrToIntOpt(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    text = text.mid(start);
    if (!text.isEmpty() && (text.front() == u'$' || IsX(text.front())))
        return Hexadecimal(text.mid(1));
    if (text.size() >= 2 && text[0] == u'0' && IsX(text[1]))
        return Hexadecimal(text.mid(2));
    return Decimal(text);
}
