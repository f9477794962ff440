#!/usr/bin/env python3
"""An exact model of the award rule, written apart from rules/award.cpp, and the generator of
tests/award_cases.csv, the table award_table_test.cpp checks the program against.

Regenerate the table (deterministic, some 15 seconds):

    python3 tests/award_oracle.py > tests/award_cases.csv

Other modes:

    python3 tests/award_oracle.py --check    known awards, then how many rows a few plausible
                                             faults (double instead of extended arithmetic, a
                                             direct text-to-single parse, ...) would fail
    python3 tests/award_oracle.py --search   prints NEAR_INTEGER below afresh (minutes, all cores)
    python3 tests/award_oracle.py --compare tests/award_cases.csv
                                             whether the file is the table, byte for byte

Every value is a Fraction and every rounding is done by hand, so nothing here depends on the
host's floating point. The CR text is read as the program reads it: decimal to the x87
extended format (64-bit significand), then that to single precision, both to nearest with ties
to even; the award is then computed in extended precision, each operation rounded.
"""

import io
import math
import random
import sys
from decimal import Decimal
from fractions import Fraction

EXTENDED_BITS, EXTENDED_EMIN = 64, -16382
SINGLE_BITS, SINGLE_EMIN, SINGLE_EMAX = 24, -126, 127
INT_LIMIT = 2**31


def _exponent(a):
    """floor(log2(a)) for a positive Fraction."""
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    return e


def _round(x, bits, emin):
    """x rounded to `bits` significant bits, to nearest with ties to even; below 2**emin the
    quantum stays at that of 2**emin, as for subnormals."""
    if x == 0:
        return Fraction(0)
    a = abs(x)
    quantum = Fraction(2) ** (max(_exponent(a), emin) - (bits - 1))
    scaled = a / quantum
    n = scaled.numerator // scaled.denominator
    rest = scaled - n
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and n % 2 == 1):
        n += 1
    r = n * quantum
    return r if x > 0 else -r


def round_extended(x):
    return _round(Fraction(x), EXTENDED_BITS, EXTENDED_EMIN)


def round_single(x):
    """Raises OverflowError where the single would be infinite."""
    r = _round(Fraction(x), SINGLE_BITS, SINGLE_EMIN)
    if abs(r) >= Fraction(2) ** (SINGLE_EMAX + 1):
        raise OverflowError("single overflow")
    return r


def parse_cr(text):
    """The exact value of the single the program reads from `text` (decimal, '.' separator)."""
    return round_single(round_extended(Fraction(text.strip())))


def single_bits(value, negative=False):
    """The IEEE single bit pattern of an exact single value; `negative` gives -0."""
    sign = 0x80000000 if value < 0 or (value == 0 and negative) else 0
    a = abs(value)
    if a == 0:
        return sign
    e = _exponent(a)
    if e < SINGLE_EMIN:
        frac = a / Fraction(2) ** (SINGLE_EMIN - 23)
        assert frac.denominator == 1
        return sign | frac.numerator
    frac = a / Fraction(2) ** (e - 23)
    assert frac.denominator == 1 and 2**23 <= frac.numerator < 2**24
    return sign | (e + 127) << 23 | (frac.numerator - 2**23)


def bits_to_single(bits):
    sign = -1 if bits & 0x80000000 else 1
    field = (bits >> 23) & 0xFF
    mant = bits & 0x7FFFFF
    assert field != 0xFF, "not finite"
    if field == 0:
        return sign * Fraction(mant) * Fraction(2) ** (SINGLE_EMIN - 23)
    return sign * Fraction(mant + 2**23) * Fraction(2) ** (field - 127 - 23)


def text_bits(text):
    return single_bits(parse_cr(text), text.strip().startswith("-"))


def monster_award(level, cr, rnd=round_extended, fault=None):
    """The award for one monster; raises OverflowError where it does not fit an int.
    `rnd` is the rounding after each operation and `fault` one of FAULTS; both are changed
    only by --check, to count the rows that would catch such a fault."""
    X = rnd
    cut = round if fault == "round" else math.trunc
    L = Fraction(level)
    c = Fraction(cr)
    d1 = X(L - c)
    if d1 > 3:
        t = X(d1 - 3)
        p = X(18 * X(t * t)) if fault == "order" else X(X(t * 18) * t)
        award = cut(X(X(300 * c) - p))
    else:
        award = cut(X(300 * c))
    d2 = X(c - L)
    if d2 == 3:
        award = cut(X(X(300 * c) + 162))
    if d2 >= 3 if fault == "at-least" else d2 > 3:
        q = X(X(X(d2 * d2) * d2) * 18) if fault == "order" else X(X(X(d2 * 18) * d2) * d2)
        award = cut(X(X(300 * c) + q))
    if award <= 0:
        award = 1
    if award >= INT_LIMIT:
        raise OverflowError("award too large")
    return award


# The planted faults monster_award takes: the products in another order, ">=" for the cube,
# rounding instead of truncating.
FAULTS = {"order": "other product order", "at-least": "c - L >= 3 for the cube",
          "round": "rounded, not truncated"}


def expected(level, text):
    """The table's award column: the award, "overflow" or, for an infinite CR, "domain"."""
    try:
        c = parse_cr(text)
    except OverflowError:
        return "domain"
    try:
        return str(monster_award(level, c))
    except OverflowError:
        return "overflow"


KNOWN = [
    (1, "1", 300), (5, "5", 1500), (1, "0.33", 99), (1, "4", 1362), (1, "5", 2652),
    (1, "4.5", 2121), (1, "20", 129462), (5, "2", 600), (5, "1", 282), (8, "4", 1182),
    (8, "4.5", 1345), (10, "1", 1), (1, "0", 1), (50, "0", 1), (99, "0", 1), (1, "-2", 1),
    (1, "0.125", 37), (1, "0.25", 75), (1, "0.5", 150), (1, "0.1", 30), (1, "0.3", 90),
    (1, "0.7", 209), (2, "0.9", 269), (4, "0.7", 208), (5, "0.9", 248), (1, "4.0000001", 1362),
    (1, "99", 16971156),
]


def check_known():
    bad = [(L, t, want, expected(L, t)) for L, t, want in KNOWN if expected(L, t) != str(want)]
    for row in bad:
        print("known value wrong: level %d cr %s want %d got %s" % row, file=sys.stderr)
    return not bad


# --- Text helpers -------------------------------------------------------------------------------


def plain(d):
    """A Decimal as plain text without exponent or trailing zeros after the point."""
    s = format(d, "f")
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return "0" if s in ("", "-0") else s


def shortest_text(value):
    """The shortest plain decimal the program reads back as the single `value`."""
    exact = Decimal(exact_text(value))
    for digits in range(1, 12):
        s = plain(Decimal(format(exact, ".%de" % (digits - 1))))
        if parse_cr(s) == value:
            return s
    raise AssertionError(value)


def exact_text(value):
    """The exact decimal expansion of a Fraction whose denominator divides a power of ten."""
    num, den = value.numerator, value.denominator
    k = 0
    while (10**k) % den:
        k += 1
    return plain(Decimal("%dE-%d" % (num * (10**k // den), k)))


def next_single(bits, step):
    """The single `step` places away on the number line (bit patterns of positive values)."""
    value = bits_to_single(bits)
    assert value > 0
    return bits_to_single(bits + step)


def ulp_above(value):
    return bits_to_single(single_bits(value) + 1) - value


def ulp_below(value):
    return value - bits_to_single(single_bits(value) - 1)


def shortest_in(lo, hi):
    """The shortest plain decimal strictly inside (lo, hi), lo and hi positive Fractions."""
    for digits in range(1, 30):
        scale = Fraction(10) ** (_exponent10(hi) - digits + 1)
        n = math.floor(lo / scale) + 1
        if n * scale < hi:
            return exact_text(n * scale)
    raise AssertionError((lo, hi))


def _exponent10(a):
    e = len(str(a.numerator)) - len(str(a.denominator))
    while Fraction(10) ** e > a:
        e -= 1
    while Fraction(10) ** (e + 1) <= a:
        e += 1
    return e


# --- Search for near-integer awards ---------------------------------------------------------------
#
# With c - L > 3 the award is 300c + 18(c - L)^3. Where that exact value lies within a double ulp
# or so of an integer, arithmetic in double instead of extended (or the products in another
# order) could land on the other side of the integer and change the truncated award. Such CRs
# are rare, so every single in (L + 3, overflow) is walked for each level, with the cubic's
# finite differences kept modulo the fraction's denominator. None comes closer than 1.47 double
# ulps, so no CR tells those faults apart; the closest still check truncation at the top of the
# range, where the award has the fewest bits to spare.

NEAR_ULPS = 64  # how close, in double ulps of the value, counts as near
NEAR_PER_LEVEL = 5  # the closest ones kept for the table


def _double_ulp(v):
    return Fraction(2) ** (_exponent(v) - 52)


def search_level(level):
    """[(bits, distance in double ulps)] for the singles c > level + 3 whose exact award lies
    within NEAR_ULPS double ulps of an integer, below the overflow limit."""
    hits = []
    start = single_bits(Fraction(level + 3)) + 1
    for e in range(2, 10):  # binades [2^e, 2^(e+1)); the award overflows before 512
        j = 23 - e  # c = m / 2^j
        lo = max(start, single_bits(Fraction(2) ** e))
        hi = single_bits(Fraction(2) ** (e + 1))
        if lo >= hi:
            continue
        mask = (1 << (3 * j)) - 1
        base = level << j

        def w(m):  # the award times 2^(3j)
            return 300 * m * (1 << (2 * j)) + 18 * (m - base) ** 3

        m0 = int(bits_to_single(lo) * (1 << j))
        m1 = int(bits_to_single(hi) * (1 << j))
        top = Fraction(w(m1), 1 << (3 * j))
        if top >= INT_LIMIT * 2:
            top = Fraction(INT_LIMIT * 2)
        # One threshold for the binade, from its largest value; refined exactly below.
        thr = int(NEAR_ULPS * _double_ulp(top) * (1 << (3 * j))) + 1
        thr2 = 2 * thr
        v0, v1, v2, v3 = w(m0), w(m0 + 1), w(m0 + 2), w(m0 + 3)
        a = (v1 - v0) & mask
        b = (v2 - 2 * v1 + v0) & mask
        c3 = (v3 - 3 * v2 + 3 * v1 - v0) & mask
        r = v0 & mask
        found = []
        m = m0
        while m < m1:
            if ((r + thr) & mask) < thr2:
                found.append(m)
            r = (r + a) & mask
            a = (a + b) & mask
            b = (b + c3) & mask
            m += 1
        for m in found:
            v = Fraction(w(m), 1 << (3 * j))
            if v >= INT_LIMIT:
                continue
            dist = abs(v - round(v)) / _double_ulp(v)
            if dist <= NEAR_ULPS:
                hits.append((single_bits(Fraction(m, 1 << j)), float(dist)))
    return hits


def near_integer_literal(found):
    """NEAR_INTEGER as Python text, from search_level's results for levels 1..99. The award's
    fraction depends on c - L only, so every level shares the same near ones; each level keeps
    the two closest and three more that no earlier level took."""
    lines = ["NEAR_INTEGER = ("]
    taken = set()
    for level, hits in zip(range(1, 100), found):
        # Integer CRs give integer awards, with nothing to round.
        ranked = sorted((d, b) for b, d in hits if d > 0)
        keep = [b for _, b in ranked[:2]]
        for _, b in ranked[2:]:
            if len(keep) == NEAR_PER_LEVEL:
                break
            offset = bits_to_single(b) - level
            if offset not in taken:
                keep.append(b)
        taken.update(bits_to_single(b) - level for b in keep)
        row = " ".join("(%d, 0x%08x)," % (level, b) for b in sorted(keep))
        lines.append("    " + row)
    lines.append(")")
    return "\n".join(lines)


# --- The table ----------------------------------------------------------------------------------

# CRs as players type them, every one against every level.
TYPICAL = (
    ["0.125", "0.166", "0.167", "0.25", "0.33", "0.333", "0.5", "0.75", "1.5", "2.5", "4.5"]
    + ["0.%d" % i for i in range(1, 10)]
    + [str(i) for i in range(0, 31)]
    + ["35", "40", "45", "50", "60", "70", "80", "90", "96", "98", "99"]
    + ["-0", "-0.5", "-1", "-2", "-3", "-10", "-99", "1e-30", "-1e-30", "1e1", "2.5E+1"]
)

# Found by --search: (level, single bits) where 300c + 18(c - L)^3 lies within NEAR_ULPS double
# ulps of an integer.
NEAR_INTEGER = (
    (1, 0x43993576), (1, 0x43a4a819), (1, 0x43c5fdc5), (1, 0x43d5e209), (1, 0x43e0457c),
    (2, 0x43557e62), (2, 0x43877d04), (2, 0x43c67dc5), (2, 0x43d17daa), (2, 0x43e0c57c),
    (3, 0x43c6fdc5), (3, 0x43d46580), (3, 0x43e1457c), (3, 0x43e5e470), (3, 0x43e80424),
    (4, 0x43702110), (4, 0x43b2e16f), (4, 0x43c77dc5), (4, 0x43d90f50), (4, 0x43e1c57c),
    (5, 0x4399a870), (5, 0x43c7fdc5), (5, 0x43cb4ff0), (5, 0x43d9344f), (5, 0x43e2457c),
    (6, 0x43adb28c), (6, 0x43c87dc5), (6, 0x43d1790c), (6, 0x43e2c57c), (6, 0x43f6f4b2),
    (7, 0x43a0fe80), (7, 0x43c8fdc5), (7, 0x43e1c2ef), (7, 0x43e3457c), (7, 0x43f0b9fd),
    (8, 0x43c97dc5), (8, 0x43d93f1f), (8, 0x43e3c57c), (8, 0x43f60c41), (8, 0x43f63947),
    (9, 0x43c9fdc5), (9, 0x43d18f83), (9, 0x43d2a8f4), (9, 0x43d5ba2a), (9, 0x43e4457c),
    (10, 0x43ca737a), (10, 0x43ca7dc5), (10, 0x43cee962), (10, 0x43e4c57c), (10, 0x43f3ea61),
    (11, 0x433a776f), (11, 0x4381087e), (11, 0x43cafdc5), (11, 0x43cc25df), (11, 0x43e5457c),
    (12, 0x43a1a3ee), (12, 0x43b05e5d), (12, 0x43cb7dc5), (12, 0x43e0808b), (12, 0x43e5c57c),
    (13, 0x43a4a8f8), (13, 0x43c957de), (13, 0x43cbfdc5), (13, 0x43e6457c), (13, 0x43f68854),
    (14, 0x4330beef), (14, 0x439fbc97), (14, 0x43cc7dc5), (14, 0x43d64b6d), (14, 0x43e6c57c),
    (15, 0x4386d850), (15, 0x43ccfdc5), (15, 0x43e118f6), (15, 0x43e7457c), (15, 0x43f52ee7),
    (16, 0x43a91c76), (16, 0x43cd7dc5), (16, 0x43e7c57c), (16, 0x43e8e46d), (16, 0x43f704be),
    (17, 0x43b2b4d8), (17, 0x43cdfdc5), (17, 0x43d3e6fa), (17, 0x43e8457c), (17, 0x43fde902),
    (18, 0x4366c17e), (18, 0x43b4184e), (18, 0x43bc0ec9), (18, 0x43ce7dc5), (18, 0x43e8c57c),
    (19, 0x4300a014), (19, 0x43cec731), (19, 0x43cefdc5), (19, 0x43e9457c), (19, 0x43f2abf2),
    (20, 0x43b10f08), (20, 0x43c3b3dc), (20, 0x43cf7dc5), (20, 0x43e15b4e), (20, 0x43e9c57c),
    (21, 0x43ab4c2b), (21, 0x43bf160d), (21, 0x43cffdc5), (21, 0x43ea457c), (21, 0x43fff27b),
    (22, 0x43cf01f5), (22, 0x43d07dc5), (22, 0x43d38e16), (22, 0x43eac57c), (22, 0x43fabb94),
    (23, 0x436a0770), (23, 0x43750730), (23, 0x43d0fdc5), (23, 0x43d4118e), (23, 0x43eb457c),
    (24, 0x43d17dc5), (24, 0x43e7ed63), (24, 0x43ebc57c), (24, 0x43f42545), (24, 0x43f82f49),
    (25, 0x43d1fdc5), (25, 0x43db69bf), (25, 0x43dec97c), (25, 0x43ec457c), (25, 0x43efaf81),
    (26, 0x4393a198), (26, 0x43d27dc5), (26, 0x43de70b2), (26, 0x43ecc57c), (26, 0x44016f35),
    (27, 0x43aecf76), (27, 0x43c4d501), (27, 0x43d2e750), (27, 0x43d2fdc5), (27, 0x43ed457c),
    (28, 0x4376bd5a), (28, 0x43d37dc5), (28, 0x43dc7682), (28, 0x43edc57c), (28, 0x43fc6fda),
    (29, 0x43c31381), (29, 0x43c552ba), (29, 0x43d3fdc5), (29, 0x43ee457c), (29, 0x43fe9b46),
    (30, 0x438c79ea), (30, 0x4397c70d), (30, 0x43d47dc5), (30, 0x43d87140), (30, 0x43eec57c),
    (31, 0x43bf5c7c), (31, 0x43d3b619), (31, 0x43d4fdc5), (31, 0x43ef457c), (31, 0x43f950ac),
    (32, 0x43903838), (32, 0x43a277c8), (32, 0x43d57dc5), (32, 0x43efc57c), (32, 0x43f61ecd),
    (33, 0x4393f0bc), (33, 0x43cc778c), (33, 0x43d5fdc5), (33, 0x43f0457c), (33, 0x43f1aad0),
    (34, 0x43cb2809), (34, 0x43d67dc5), (34, 0x43f0c57c), (34, 0x43f75bef), (34, 0x43fd2a85),
    (35, 0x43d6fdc5), (35, 0x43e5d377), (35, 0x43f1457c), (35, 0x4400d428), (35, 0x4402dfdf),
    (36, 0x43729e37), (36, 0x43d77dc5), (36, 0x43f1c57c), (36, 0x43f524cd), (36, 0x43f72d6e),
    (37, 0x43a4606a), (37, 0x43d7fdc5), (37, 0x43f2457c), (37, 0x43f26dcb), (37, 0x43fb1af6),
    (38, 0x43d87dc5), (38, 0x43ddb6d2), (38, 0x43e6ce91), (38, 0x43ebf758), (38, 0x43f2c57c),
    (39, 0x439e0799), (39, 0x43c43210), (39, 0x43d8fdc5), (39, 0x43f3457c), (39, 0x4402fccd),
    (40, 0x43d97dc5), (40, 0x43e0c047), (40, 0x43ecef25), (40, 0x43f31c0b), (40, 0x43f3c57c),
    (41, 0x438e7812), (41, 0x43b094fd), (41, 0x43d9fdc5), (41, 0x43e15df0), (41, 0x43f4457c),
    (42, 0x4380bb2f), (42, 0x43da7dc5), (42, 0x43eb0258), (42, 0x43eb427c), (42, 0x43f4c57c),
    (43, 0x43c52e37), (43, 0x43dafdc5), (43, 0x43ec8d73), (43, 0x43f5457c), (43, 0x43f64056),
    (44, 0x4340f296), (44, 0x43db7dc5), (44, 0x43ed63d9), (44, 0x43f5c57c), (44, 0x4403cb47),
    (45, 0x4395fdda), (45, 0x43beb95e), (45, 0x43c121c3), (45, 0x43dbfdc5), (45, 0x43f6457c),
    (46, 0x43a01e7c), (46, 0x43bf2f7c), (46, 0x43d5f013), (46, 0x43dc7dc5), (46, 0x43f6c57c),
    (47, 0x43c30009), (47, 0x43c789df), (47, 0x43dcfdc5), (47, 0x43f5380e), (47, 0x43f7457c),
    (48, 0x437d471a), (48, 0x43b36cdf), (48, 0x43b444ac), (48, 0x43dd7dc5), (48, 0x43f7c57c),
    (49, 0x43b9c206), (49, 0x43d304ce), (49, 0x43ddfdc5), (49, 0x43f004c1), (49, 0x43f8457c),
    (50, 0x43c1d77f), (50, 0x43de7dc5), (50, 0x43df924b), (50, 0x43e4553e), (50, 0x43f8c57c),
    (51, 0x43defdc5), (51, 0x43e7cf54), (51, 0x43f9457c), (51, 0x43f9d156), (51, 0x43fb3439),
    (52, 0x436ee23d), (52, 0x43d602f6), (52, 0x43df0f49), (52, 0x43df7dc5), (52, 0x43f9c57c),
    (53, 0x436efcad), (53, 0x43b665db), (53, 0x43d7a5ab), (53, 0x43dffdc5), (53, 0x43fa457c),
    (54, 0x43b72bfa), (54, 0x43ce7efd), (54, 0x43e07dc5), (54, 0x43e3888e), (54, 0x43fac57c),
    (55, 0x4398aa87), (55, 0x43e0fdc5), (55, 0x43fb457c),
    (56, 0x43e17dc5), (56, 0x43fbc57c),
    (57, 0x43e1fdc5), (57, 0x43fc457c),
    (58, 0x43e27dc5), (58, 0x43fcc57c),
    (59, 0x43e2fdc5), (59, 0x43fd457c),
    (60, 0x43e37dc5), (60, 0x43fdc57c),
    (61, 0x43e3fdc5), (61, 0x43fe457c),
    (62, 0x43e47dc5), (62, 0x43fec57c),
    (63, 0x43e4fdc5), (63, 0x43ff457c),
    (64, 0x43e57dc5), (64, 0x43ffc57c),
    (65, 0x43e5fdc5), (65, 0x440022be),
    (66, 0x43e67dc5), (66, 0x440062be),
    (67, 0x43e6fdc5), (67, 0x4400a2be),
    (68, 0x43e77dc5), (68, 0x4400e2be),
    (69, 0x43e7fdc5), (69, 0x440122be),
    (70, 0x43e87dc5), (70, 0x440162be),
    (71, 0x43e8fdc5), (71, 0x4401a2be),
    (72, 0x43e97dc5), (72, 0x4401e2be),
    (73, 0x43e9fdc5), (73, 0x440222be),
    (74, 0x43ea7dc5), (74, 0x440262be),
    (75, 0x43eafdc5), (75, 0x4402a2be),
    (76, 0x43eb7dc5), (76, 0x4402e2be),
    (77, 0x43ebfdc5), (77, 0x440322be),
    (78, 0x43ec7dc5), (78, 0x440362be),
    (79, 0x43ecfdc5), (79, 0x4403a2be),
    (80, 0x43ed7dc5), (80, 0x4403e2be),
    (81, 0x43edfdc5), (81, 0x440422be),
    (82, 0x43ee7dc5), (82, 0x440462be),
    (83, 0x43eefdc5), (83, 0x4404a2be),
    (84, 0x43ef7dc5), (84, 0x4404e2be),
    (85, 0x43effdc5), (85, 0x440522be),
    (86, 0x43f07dc5), (86, 0x440562be),
    (87, 0x43f0fdc5), (87, 0x4405a2be),
    (88, 0x43f17dc5), (88, 0x4405e2be),
    (89, 0x43f1fdc5), (89, 0x440622be),
    (90, 0x43f27dc5), (90, 0x440662be),
    (91, 0x43f2fdc5), (91, 0x4406a2be),
    (92, 0x43f37dc5), (92, 0x4406e2be),
    (93, 0x43f3fdc5), (93, 0x440722be),
    (94, 0x43f47dc5), (94, 0x440762be),
    (95, 0x43f4fdc5), (95, 0x4407a2be),
    (96, 0x43f57dc5), (96, 0x4407e2be),
    (97, 0x43f5fdc5), (97, 0x440822be),
    (98, 0x43f67dc5), (98, 0x440862be),
    (99, 0x43f6fdc5), (99, 0x4408a2be),
)


def _magnitude_texts(value):
    """Texts around the single `value` > 0 and its two midpoints: decimals that round to it and
    to its neighbours, the exact midpoints (ties to even), midpoints moved by less than half an
    extended ulp (the extended value is the midpoint itself, so the single is the even one) and
    by more than that but less than half a double ulp (a double parse would tie instead)."""
    up, down = ulp_above(value), ulp_below(value)
    texts = [
        shortest_in(value, value + up / 2),
        shortest_in(value - down / 2, value),
        shortest_in(value + up / 2, value + up),
        shortest_in(value - down, value - down / 2),
    ]
    for mid in (value + up / 2, value - down / 2):
        e = _exponent(mid)
        exact = exact_text(mid)
        places = len(exact.split(".")[1]) if "." in exact else 0
        tiny = Fraction(1, 10 ** (places + 3))
        assert tiny < Fraction(2) ** (e - 64)
        texts += [
            exact,
            exact_text(mid + tiny),
            exact_text(mid - tiny),
            shortest_in(mid + Fraction(2) ** (e - 63), mid + Fraction(2) ** (e - 54)),
            shortest_in(mid - Fraction(2) ** (e - 54), mid - Fraction(2) ** (e - 63)),
        ]
    return texts


def _signed(value, texts):
    return texts if value > 0 else ["-" + t for t in texts]


def boundary_rows(level):
    """L - c = 3 and c - L = 3: the boundary, the singles one and two places either side, and
    decimals that round onto it or just past it."""
    rows = []
    for b in (level - 3, level + 3):
        if b == 0:
            # Neighbours of 0 are subnormal; small normal values stand in for them.
            rows += ["0", "-0", "1.1754944e-38", "-1.1754944e-38", "1e-10", "-1e-10"]
            continue
        value = Fraction(b)
        rows.append(str(b))
        bits = single_bits(abs(value))
        for k in (-2, -1, 1, 2):
            rows += _signed(value, [shortest_text(bits_to_single(bits + k))])
        rows += _signed(value, _magnitude_texts(abs(value)))
    return rows


def near_k_over_300_rows(rng):
    """CRs next to k/300, where 300c falls just below or just above the integer k; the level
    leaves the award at trunc(300c)."""
    out = []
    ks = list(range(1, 6001)) + list(range(6001, 29701, 7))
    for k in ks:
        exact = Fraction(k, 300)
        near = round_single(exact)
        if near == exact:
            pair = [near, near - ulp_below(near)]
        elif near < exact:
            pair = [near, near + ulp_above(near)]
        else:
            pair = [near - ulp_below(near), near]
        for c in pair:
            lo = max(1, math.floor(c) - 2)
            hi = min(99, math.floor(c + 3))
            if lo <= hi:
                out.append((rng.randint(lo, hi), shortest_text(c)))
    return out


def random_text(rng):
    digits = rng.randint(1, 7)
    mantissa = rng.randint(10 ** (digits - 1), 10**digits - 1)
    scale = rng.choice([-3, -2, -1, -1, 0, 0, 0, 0, 1, 1, 1, 2])  # exponent of the first digit
    text = exact_text(Fraction(mantissa) * Fraction(10) ** (scale - digits + 1))
    return "-" + text if rng.random() < 0.1 else text


def random_rows(rng, n):
    out = []
    for _ in range(n):
        text = random_text(rng)
        if rng.random() < 0.5:
            level = rng.randint(1, 99)
        else:
            c = round(float(text))
            level = min(99, max(1, c + rng.randint(-4, 4)))
        out.append((level, text))
    return out


def overflow_rows():
    """Per level, the largest CR whose award still fits and the next single, which overflows."""
    out = []
    for level in range(1, 100):
        lo, hi = single_bits(Fraction(level + 3)), single_bits(Fraction(600))
        while hi - lo > 1:  # the award grows with c above level + 3
            mid = (lo + hi) // 2
            try:
                monster_award(level, bits_to_single(mid))
                lo = mid
            except OverflowError:
                hi = mid
        out += [(level, shortest_text(bits_to_single(b))) for b in (lo, hi)]
    fixed = ["1000", "1e6", "7158279", "3.4e38", "3.4028235e38", "1e39", "-1e39", "-11000",
             "-1e6", "-3.4e38"]
    out += [(level, t) for level in (1, 50, 99) for t in fixed]
    return out


def parse_rows(rng, n):
    """Double-rounding texts around random singles in [2^-10, 2^9)."""
    out = []
    for _ in range(n):
        low, high = single_bits(Fraction(1, 1024)), single_bits(Fraction(512))
        value = bits_to_single(rng.randint(low, high))
        level = rng.randint(1, 99)
        out += [(level, t) for t in _signed(value if rng.random() < 0.9 else -value,
                                            _magnitude_texts(value))]
    return out


def table():
    """[(category, level, text)], each (level, text) once, in a fixed order."""
    rng = random.Random(20230815)
    groups = [
        ("typical", [(L, t) for t in TYPICAL for L in range(1, 100)]),
        ("boundary", [(L, t) for L in range(1, 100) for t in boundary_rows(L)]),
        ("near-integer", [(L, shortest_text(bits_to_single(b))) for L, b in NEAR_INTEGER]),
        ("k/300", near_k_over_300_rows(rng)),
        ("overflow", overflow_rows()),
        ("parse", parse_rows(rng, 400)),
        ("random", random_rows(rng, 8000)),
    ]
    seen = set()
    rows = []
    for name, cases in groups:
        for level, text in cases:
            if (level, text) not in seen:
                seen.add((level, text))
                rows.append((name, level, text))
    return rows


def write_table(out, tally=True):
    """Writes the table to `out`, and with `tally` how many rows of each kind to stderr."""
    counts = {}
    out.write("level,cr_text,cr_single_bits_hex,award\n")
    for name, level, text in table():
        award = expected(level, text)
        if award == "domain":
            bits = 0xFF800000 if text.startswith("-") else 0x7F800000
        else:
            bits = text_bits(text)
        out.write("%d,%s,%08x,%s\n" % (level, text, bits, award))
        key = name if award.isdigit() else "%s (%s)" % (name, award)
        counts[key] = counts.get(key, 0) + 1
    for key, n in counts.items() if tally else ():
        print("%6d %s" % (n, key), file=sys.stderr)


# --- Faulty variants, to see which faults the table catches ---------------------------------------


def _rounding(bits, emin):
    return lambda x: _round(Fraction(x), bits, emin)


def check_rounding():
    """The hand-made rounding against the host's double and single conversions, which are
    correctly rounded, on random values near ties and elsewhere."""
    import struct

    rng = random.Random(1)
    bad = 0
    for _ in range(20000):
        scale = Fraction(2) ** rng.randint(-60, 60)
        x = Fraction(rng.randint(1, 10**30), rng.randint(1, 10**30)) * scale
        if rng.random() < 0.5:  # a tie between two singles, give or take a little
            mid = Fraction(2 * rng.randint(2**23, 2**24) + 1, 2**25) * scale
            x = mid + rng.choice([0, 1, -1]) * mid / 2**70
        d = float(x)
        bad += _round(x, 53, -1022) != Fraction(d)
        single = struct.unpack("<f", struct.pack("<f", d))[0]
        bad += round_single(Fraction(d)) != Fraction(single)
        bad += single_bits(Fraction(single)) != struct.unpack("<I", struct.pack("<f", single))[0]
    print("%6d rounding mismatches against the host" % bad, file=sys.stderr)
    return bad == 0


def check_variants(rows):
    """How many rows each plausible fault would fail."""
    variants = {
        "double arithmetic": lambda L, c: monster_award(L, c, _rounding(53, -1022)),
        "single arithmetic": lambda L, c: monster_award(L, c, _rounding(24, -126)),
        "exact arithmetic": lambda L, c: monster_award(L, c, lambda x: Fraction(x)),
    }
    variants.update({name: lambda L, c, fault=fault: monster_award(L, c, fault=fault)
                     for fault, name in FAULTS.items()})
    caught = dict.fromkeys(variants, 0)
    parse_caught = {"direct text-to-single": 0, "text to double, then single": 0}
    for _, level, text in rows:
        try:
            c = parse_cr(text)
        except OverflowError:
            continue
        want = expected(level, text)
        for name, f in variants.items():
            try:
                got = str(f(level, c))
            except OverflowError:
                got = "overflow"
            caught[name] += got != want
        exact = Fraction(text.strip())
        parse_caught["direct text-to-single"] += round_single(exact) != c
        parse_caught["text to double, then single"] += round_single(_round(exact, 53, -1022)) != c
    for name, n in {**caught, **parse_caught}.items():
        print("%6d rows catch: %s" % (n, name), file=sys.stderr)


def compare_table(path):
    """Whether the file at `path` is what write_table writes; else says where it is not."""
    written = io.StringIO()
    write_table(written, tally=False)
    want = written.getvalue().encode().splitlines(keepends=True)
    with open(path, "rb") as f:
        got = f.read().splitlines(keepends=True)
    differ = [n for n, (a, b) in enumerate(zip(got, want), 1) if a != b]
    if not differ and len(got) == len(want):
        return True
    print(f"{path} is not the table this oracle writes: {len(differ)} of its lines differ, "
          f"and it has {len(got)} lines for the table's {len(want)}", file=sys.stderr)
    for n in differ[:5]:
        print(f"  line {n}: {got[n - 1]!r}, the oracle's {want[n - 1]!r}", file=sys.stderr)
    print("If the oracle is right, regenerate the table: "
          "python3 tests/award_oracle.py > tests/award_cases.csv", file=sys.stderr)
    return False


def main(argv):
    if "--search" in argv:
        import multiprocessing

        with multiprocessing.Pool() as pool:
            found = pool.map(search_level, range(1, 100), chunksize=1)
        print(near_integer_literal(found))
        return 0
    if not check_known():
        return 1
    if argv[:1] == ["--compare"] and len(argv) == 2:
        return 0 if compare_table(argv[1]) else 1
    if "--check" in argv:
        ok = check_rounding()
        check_variants(table())
        return 0 if ok else 1
    write_table(sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
