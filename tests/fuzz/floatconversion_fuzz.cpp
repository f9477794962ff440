// Any text to the floating conversion: it either returns a finite value or raises
// EConvertError; anything else thrown, or a crash, is a fault. The first byte picks the
// separator: '.' and ',' stand for themselves, any other byte for the Arabic decimal separator
// U+066B, a locale's separator that is neither and lies outside Latin-1, so code narrowing a
// unit to a byte would take its low byte ('k') for it. The rest is UTF-8 text.

#include "conversions/exceptions.h"
#include "conversions/floatconversion.h"
#include "number/extended.h"
#include "tests/fuzz/fuzztext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char16_t separator =
        data[0] == '.' || data[0] == ',' ? static_cast<char16_t>(data[0]) : u'\u066B';
    const auto units = Utf8Units(data + 1, size - 1);
    try {
        const Extended value = StrToFloat(RawString(units), separator);
        if (!IsFinite(value)) // overflow must be refused, and no text spells NaN
            __builtin_trap();
    } catch (const EConvertError&) {
    } catch (...) {
        __builtin_trap();
    }
    return 0;
}
