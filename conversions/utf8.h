#pragma once

#include <string>
#include <string_view>

// UTF-16, the texts' own form, to and from the UTF-8 of std::exception::what(). A lone
// surrogate, or a byte sequence that is not UTF-8, becomes U+FFFD.
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
