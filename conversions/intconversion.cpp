/*
 * Converts between text and 32-bit whole numbers. StrToIntOpt skips leading spaces and lets the
 * prefix choose the hexadecimal or the decimal reader, which must then accept every remaining
 * character, so a trailing space refuses the text.
 */
#include "conversions/intconversion.h"

#include <cstddef>
#include <cstdint>

namespace {

int DigitValue(char16_t u, int base)
{
    int digit = -1;
    if (u >= u'0' && u <= u'9')
        digit = u - u'0';
    else if (u >= u'a' && u <= u'f')
        digit = u - u'a' + 10;
    else if (u >= u'A' && u <= u'F')
        digit = u - u'A' + 10;
    // The letters are valued for either base and refused here: "a" gives 10, which base 10 turns
    // into -1.
    return digit < base ? digit : -1;
}

bool IsX(char16_t c)
{
    return c == u'x' || c == u'X';
}

std::optional<int> Hexadecimal(std::u16string_view digits)
{
    // Eight digits fill 32 bits exactly, so the loop can't lose high bits; leading zeros count
    // towards the eight.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char16_t c : digits) {
        const int digit = DigitValue(c, 16);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value); // two's complement: $FFFFFFFF is -1
}

std::optional<int> Decimal(std::u16string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.substr(1);
    }
    if (text.empty())
        return std::nullopt;
    // The negative side reaches one further: "-2147483648" converts, "2147483648" does not.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (char16_t c : text) {
        const int digit = DigitValue(c, 10);
        if (digit < 0)
            return std::nullopt;
        value = value * 10 + digit;
        // Tested after each digit, so the 64-bit value can't overflow however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace

std::optional<int> StrToIntOpt(std::u16string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && text[start] == u' ')
        ++start;
    text = text.substr(start);
    if (!text.empty() && (text.front() == u'$' || IsX(text.front())))
        return Hexadecimal(text.substr(1));
    // A sign before a prefix gets past both tests, and Decimal then refuses the "$" or "x".
    if (text.size() >= 2 && text[0] == u'0' && IsX(text[1]))
        return Hexadecimal(text.substr(2));
    return Decimal(text);
}

std::u16string IntToStr(int value)
{
    // Digits from the last, on the magnitude as a wider type, so INT_MIN needs no special case.
    long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    // The longest result, "-2147483648", takes 11 of the 12 places.
    char16_t digits[12];
    char16_t* first = digits + sizeof digits / sizeof *digits;
    // The body runs before the test, so 0 still gives one digit.
    do {
        *--first = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--first = u'-';
    return std::u16string(first, digits + sizeof digits / sizeof *digits);
}
