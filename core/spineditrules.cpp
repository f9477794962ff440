/*
 * Decides what a whole-number field accepts and which texts it writes back, without holding the
 * text itself. Typed characters go through one filter, IsValidChar. Reading goes through Value,
 * which may ask for a rewrite, and stepping and leaving build on that read by appending their own
 * write after it. Numbers become field text by way of CheckValue, which keeps them in range.
 */
#include "core/spineditrules.h"

#include "conversions/intconversion.h"

#include <algorithm>
#include <limits>
#include <utility>

bool SpinEditRules::IsValidChar(char16_t c, char16_t decimalSeparator) const
{
    // Must come before the control-key test, which would otherwise let CR and LF through, as both
    // are below 0x20.
    if (c == u'\r' || c == u'\n')
        return false;
    if (c < 0x20 || c == 0x7f)
        return true; // Backspace and the other control keys
    if (!editorEnabled_)
        return false;
    // The decimal separator passes as in any numeric field; a whole number never has one, so
    // text with it does not convert and reads as the minimum, which is safe.
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == decimalSeparator;
}

bool SpinEditRules::IsValidText(std::u16string_view text, char16_t decimalSeparator) const
{
    // An empty text passes, since no character in it is refused.
    return std::all_of(text.begin(), text.end(),
                       [&](char16_t c) { return IsValidChar(c, decimalSeparator); });
}

SpinEditRules::Kept SpinEditRules::Keep(std::u16string_view typed, char16_t decimalSeparator) const
{
    Kept kept{{}, false};
    kept.text.reserve(typed.size());
    for (char16_t c : typed) {
        if (IsValidChar(c, decimalSeparator))
            kept.text += c;
        else
            kept.refused = true;
    }
    return kept;
}

SpinEditRules::Read SpinEditRules::Value(std::u16string_view text) const
{
    // A number outside the range is returned as it is, with no rewrite; clamping is left to the
    // callers.
    if (const auto value = StrToIntOpt(text))
        return {*value, {}};
    return {minValue_, {IntToStr(minValue_)}};
}

int SpinEditRules::PeekValue(std::u16string_view text) const
{
    return StrToIntOpt(text).value_or(minValue_);
}

int SpinEditRules::CheckValue(long long value) const
{
    // With a range of 1 to 20, 25 becomes 20 and -3 becomes 1.
    if (minValue_ != maxValue_) {
        if (value < minValue_)
            value = minValue_;
        else if (value > maxValue_)
            value = maxValue_;
    }
    // With no range, a step past the ends of int stops there instead of wrapping.
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

std::u16string SpinEditRules::ValueText(long long value) const
{
    return IntToStr(CheckValue(value));
}

std::vector<std::u16string> SpinEditRules::Step(std::u16string_view text, int delta) const
{
    Read read = Value(text);
    // Widened before the arithmetic so that neither the product nor the sum overflows int. With a
    // range of 1 to 20 and increment 1, stepping up from unreadable text writes "1", then "2".
    read.writes.push_back(
        ValueText(static_cast<long long>(read.value) + static_cast<long long>(delta) * increment_));
    return std::move(read.writes);
}

std::vector<std::u16string> SpinEditRules::Exited(std::u16string_view text) const
{
    Read read = Value(text);
    // Compares numbers, not texts, so an in-range value keeps the spelling it was typed with.
    if (CheckValue(read.value) != read.value)
        read.writes.push_back(ValueText(read.value));
    // A member of a local is not moved implicitly on return; without the move the vector would be
    // copied.
    return std::move(read.writes);
}

std::vector<std::u16string> SpinEditRules::EditedFromOutside(std::u16string_view text,
                                                             bool focused) const
{
    if (focused)
        return {};
    return Exited(text);
}
