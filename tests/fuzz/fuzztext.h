#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Fuzz bytes as UTF-16 text in a heap buffer of exactly the text's length. A QString carries a
// terminating null past its last character, which would hide a read one past the end from
// AddressSanitizer; this buffer has nothing after it.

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
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    return std::vector<char16_t>(text.utf16(), text.utf16() + text.size());
}

// A QString over the buffer, without a copy and so without a terminator.
inline QString RawString(const std::vector<char16_t>& units)
{
    return QString::fromRawData(reinterpret_cast<const QChar*>(units.data()),
                                static_cast<qsizetype>(units.size()));
}
