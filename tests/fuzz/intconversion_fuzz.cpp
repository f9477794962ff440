// The whole-number conversion must take any text without crashing or reading past its end.
// The input is read twice: as UTF-16 code units it reaches every unit a field can hold (lone
// surrogates, digits of other scripts, characters whose low byte is an ASCII digit), and as
// UTF-8 the text seeds stay readable and the fuzzer finds the ASCII grammar ($, x, 0x, signs,
// spaces) quickly.

#include "conversions/intconversion.h"
#include "tests/fuzz/fuzztext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

void Convert(const std::vector<char16_t>& units)
{
    const std::optional<int> value = StrToIntOpt(RawString(units));

    // Leading spaces are skipped, so one more must not change the answer.
    std::vector<char16_t> spaced(units.size() + 1, u' ');
    std::copy(units.begin(), units.end(), spaced.begin() + 1);
    if (StrToIntOpt(RawString(spaced)) != value)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Convert(Utf16Units(data, size));
    Convert(Utf8Units(data, size));
    return 0;
}
