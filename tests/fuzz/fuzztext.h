#pragma once

#include "conversions/utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Fuzz bytes as UTF-16 text in a heap buffer of exactly the text's length, with nothing after
// it, so that a read one past the end shows to AddressSanitizer.

// Pairs of bytes as little-endian code units, lone surrogates and all; an odd last byte is
// dropped.
inline std::vector<char16_t> Utf16Units(const std::uint8_t* data, std::size_t size)
{
    std::vector<char16_t> units(size / 2);
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    return units;
}

// The bytes decoded as UTF-8; invalid sequences become U+FFFD.
inline std::vector<char16_t> Utf8Units(const std::uint8_t* data, std::size_t size)
{
    const std::u16string text =
        FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
    return std::vector<char16_t>(text.begin(), text.end());
}

// A view of the buffer, without a copy and so without a terminator.
inline std::u16string_view RawString(const std::vector<char16_t>& units)
{
    return {units.data(), units.size()};
}
