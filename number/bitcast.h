#pragma once

#include <cstring>
#include <type_traits>

// std::bit_cast for the libc++ of Debian 12's emscripten, which has none: the same bits
// reinterpreted as another type of the same size.
template <typename To, typename From> To BitCast(const From& from) noexcept
{
    static_assert(sizeof(To) == sizeof(From));
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}
