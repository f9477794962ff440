#include "number/decimal.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The rounding can change only at a value halfway between two neighbours of the format (the
// largest value's upper half and half the smallest subnormal among them): an odd integer below
// 2^65 times 2^k, k >= -16446. Its decimal expansion has at most 11,515 significant digits
// (log10(2^65 * 5^16446) < 11515). A text cut to as many digits, with a flag for a non-zero
// digit dropped, lies on the same side of every such value as the whole text.
constexpr long long keptDigits = 11520;
// A value of 10^4933 or more overflows (the largest is 1.19e4932); one below 10^-4951 rounds
// to zero (half the smallest subnormal, 2^-16446, is 1.8e-4951).
constexpr long long largestLeading = 4933;
constexpr long long smallestLeading = -4950;

// A natural number in 32-bit limbs, least significant first, with no leading zero limb: every
// product and carry of two limbs fits 64 bits on every target.
using Limbs = std::vector<std::uint32_t>;

void MultiplyAdd(Limbs& n, std::uint32_t factor, std::uint32_t addend)
{
    std::uint64_t carry = addend;
    for (std::uint32_t& limb : n) {
        const std::uint64_t t = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0)
        n.push_back(static_cast<std::uint32_t>(carry));
}

Limbs Multiply(const Limbs& a, const Limbs& b)
{
    if (a.empty() || b.empty())
        return {};
    Limbs product(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const std::uint64_t t = std::uint64_t{a[i]} * b[j] + product[i + j] + carry;
            product[i + j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        product[i + b.size()] = static_cast<std::uint32_t>(carry);
    }
    while (!product.empty() && product.back() == 0)
        product.pop_back();
    return product;
}

void ShiftLeft(Limbs& n, long long bits)
{
    if (n.empty() || bits == 0)
        return;
    const auto whole = static_cast<std::size_t>(bits / 32);
    const int part = static_cast<int>(bits % 32);
    if (part != 0) {
        std::uint32_t carry = 0;
        for (std::uint32_t& limb : n) {
            const std::uint32_t next = limb >> (32 - part);
            limb = (limb << part) | carry;
            carry = next;
        }
        if (carry != 0)
            n.push_back(carry);
    }
    n.insert(n.begin(), whole, 0);
}

long long BitLength(const Limbs& n)
{
    if (n.empty())
        return 0;
    return static_cast<long long>(n.size()) * 32 - std::countl_zero(n.back());
}

std::uint64_t Limb(const Limbs& n, std::size_t i)
{
    return i < n.size() ? n[i] : 0;
}

// The 64 bits of n from bit `position` up.
std::uint64_t BitsFrom(const Limbs& n, long long position)
{
    const auto i = static_cast<std::size_t>(position / 32);
    const int offset = static_cast<int>(position % 32);
    if (offset == 0)
        return Limb(n, i) | Limb(n, i + 1) << 32;
    return Limb(n, i) >> offset | Limb(n, i + 1) << (32 - offset) | Limb(n, i + 2) << (64 - offset);
}

bool AnyBitBelow(const Limbs& n, long long position)
{
    const auto whole = static_cast<std::size_t>(position / 32);
    const int part = static_cast<int>(position % 32);
    for (std::size_t i = 0; i < whole && i < n.size(); ++i)
        if (n[i] != 0)
            return true;
    return part != 0 && (Limb(n, whole) & ((std::uint64_t{1} << part) - 1)) != 0;
}

// floor(u / v), v non-zero; `inexact` tells whether a remainder was left. Knuth's algorithm D
// with 32-bit digits, so each step divides 64 bits by 32.
Limbs Divide(const Limbs& u, const Limbs& v, bool& inexact)
{
    const std::size_t n = v.size();
    const std::size_t m = u.size();
    if (m < n) {
        inexact = !u.empty();
        return {};
    }
    Limbs q(m - n + 1, 0);
    if (n == 1) {
        std::uint64_t remainder = 0;
        for (std::size_t j = m; j-- > 0;) {
            const std::uint64_t current = remainder << 32 | u[j];
            q[j] = static_cast<std::uint32_t>(current / v[0]);
            remainder = current % v[0];
        }
        inexact = remainder != 0;
    } else {
        // Normalised so the divisor's top limb has its top bit set: then each estimated
        // quotient digit is at most two too large.
        const int s = std::countl_zero(v.back());
        Limbs vn = v;
        Limbs un = u;
        un.push_back(0);
        if (s != 0) {
            for (std::size_t i = n; i-- > 1;)
                vn[i] = v[i] << s | v[i - 1] >> (32 - s);
            vn[0] = v[0] << s;
            un[m] = u[m - 1] >> (32 - s);
            for (std::size_t i = m; i-- > 1;)
                un[i] = u[i] << s | u[i - 1] >> (32 - s);
            un[0] = u[0] << s;
        }
        const std::uint64_t top = vn[n - 1];
        const std::uint64_t next = vn[n - 2];
        for (std::size_t j = m - n + 1; j-- > 0;) {
            const std::uint64_t numerator = std::uint64_t{un[j + n]} << 32 | un[j + n - 1];
            std::uint64_t qhat = numerator / top;
            std::uint64_t rhat = numerator % top;
            while (qhat >> 32 != 0 || qhat * next > (rhat << 32 | un[j + n - 2])) {
                --qhat;
                rhat += top;
                if (rhat >> 32 != 0)
                    break;
            }
            // un[j .. j+n] -= qhat * vn, borrowing as it goes.
            std::uint64_t carry = 0;
            std::uint64_t borrow = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint64_t product = qhat * vn[i] + carry;
                carry = product >> 32;
                const std::uint64_t difference =
                    std::uint64_t{un[i + j]} - (product & 0xFFFFFFFF) - borrow;
                un[i + j] = static_cast<std::uint32_t>(difference);
                borrow = difference >> 32 != 0 ? 1 : 0;
            }
            const std::uint64_t difference = std::uint64_t{un[j + n]} - carry - borrow;
            un[j + n] = static_cast<std::uint32_t>(difference);
            if (difference >> 32 != 0) {
                // One too many: add the divisor back once.
                --qhat;
                std::uint64_t sum = 0;
                for (std::size_t i = 0; i < n; ++i) {
                    sum += std::uint64_t{un[i + j]} + vn[i];
                    un[i + j] = static_cast<std::uint32_t>(sum);
                    sum >>= 32;
                }
                un[j + n] = static_cast<std::uint32_t>(un[j + n] + sum);
            }
            q[j] = static_cast<std::uint32_t>(qhat);
        }
        inexact = std::any_of(un.begin(), un.end(), [](std::uint32_t limb) { return limb != 0; });
    }
    while (!q.empty() && q.back() == 0)
        q.pop_back();
    return q;
}

constexpr std::uint32_t powersOfTen[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};

// 5^e by squaring, made anew on each call: a table kept for later calls would stay on the heap
// for good, between the blocks of every later reading, and squaring costs less than reading
// the digits it scales.
Limbs PowerOfFive(long long exponent)
{
    Limbs power{1};
    for (int bit = std::bit_width(static_cast<unsigned long long>(exponent)) - 1; bit >= 0; --bit) {
        power = Multiply(power, power);
        if ((exponent >> bit) & 1)
            MultiplyAdd(power, 5, 0);
    }
    return power;
}

} // namespace

std::optional<SoftExtended> DecimalToSoftExtended(bool negative, std::string_view digits,
                                                  long long exponent)
{
    const SoftExtended zero = SoftExtended::FromBits(negative ? 0x8000 : 0, 0);
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return zero;
    // Trailing zeros only scale: the significant digits run from first to last.
    const std::size_t last = digits.find_last_not_of('0');
    const auto count = static_cast<long long>(last - first + 1);
    exponent += static_cast<long long>(digits.size() - 1 - last);
    const long long leading = count + exponent; // the value lies in [10^(leading-1), 10^leading)
    if (leading > largestLeading)
        return std::nullopt;
    if (leading < smallestLeading)
        return zero;
    // The last significant digit is non-zero, so a cut always drops a non-zero digit.
    const long long kept = std::min(count, keptDigits);
    bool sticky = kept < count;
    const long long scale = leading - kept; // the kept digits times 10^scale

    Limbs n;
    for (long long i = 0; i < kept; i += 9) {
        const long long length = std::min<long long>(9, kept - i);
        std::uint32_t chunk = 0;
        for (long long k = 0; k < length; ++k)
            chunk = chunk * 10 + static_cast<std::uint32_t>(
                                     digits[first + static_cast<std::size_t>(i + k)] - '0');
        MultiplyAdd(n, powersOfTen[length], chunk);
    }

    // n * 2^binaryExponent, n exact but for the sticky flag.
    long long binaryExponent = scale;
    if (scale >= 0) {
        n = Multiply(n, PowerOfFive(scale));
    } else {
        // n / 5^-scale, with enough bits in the quotient for the rounding: at least 66.
        const Limbs divisor = PowerOfFive(-scale);
        const long long shift = std::max(0LL, BitLength(divisor) - BitLength(n) + 66);
        ShiftLeft(n, shift);
        bool inexact = false;
        n = Divide(n, divisor, inexact);
        sticky = sticky || inexact;
        binaryExponent -= shift;
    }
    // The top 128 bits are plenty for a 64-bit significand; the rest only counts as sticky.
    const long long length = BitLength(n);
    const long long cut = length > 128 ? length - 128 : 0;
    sticky = sticky || AnyBitBelow(n, cut);
    const SoftExtended value = SoftExtended::Rounded(
        negative, BitsFrom(n, cut + 64), BitsFrom(n, cut), sticky, binaryExponent + cut);
    if (value.IsInfinite())
        return std::nullopt;
    return value;
}

std::optional<Extended> DecimalToExtended(bool negative, std::string_view digits,
                                          long long exponent)
{
    if (const auto value = DecimalToSoftExtended(negative, digits, exponent))
        return ToExtended(*value);
    return std::nullopt;
}
