// The window's decisions as the core makes them, with no toolkit: the whole-number fields' key
// filter, reading and rewrite, range, step and clamp, and Generate's reads and writes in order.
#include "conversions/errortext.h"
#include "core/generate.h"
#include "core/spineditrules.h"

#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Texts = std::vector<std::u16string>;

// --- The key filter ----------------------------------------------------------------------------

struct Key {
    const char* name;
    char16_t c;
    char16_t separator;
    bool editorEnabled;
    bool taken;
};

void PrintTo(const Key& k, std::ostream* os)
{
    *os << k.name;
}

class KeyFilter : public testing::TestWithParam<Key> {};

// Catches a letter, a space or Enter let in, a control key (Backspace) refused, the point
// taken for a separator that is a comma, and an editor that types while disabled.
TEST_P(KeyFilter, TakesTheListedCharacters)
{
    const Key& k = GetParam();
    const SpinEditRules rules(1, 99, 1, k.editorEnabled);
    EXPECT_EQ(rules.IsValidChar(k.c, k.separator), k.taken);
    EXPECT_EQ(rules.IsValidText(std::u16string(3, k.c), k.separator), k.taken);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyFilter,
    testing::Values(
        Key{"Digit", u'7', u'.', true, true}, Key{"Plus", u'+', u'.', true, true},
        Key{"Minus", u'-', u'.', true, true}, Key{"Point", u'.', u'.', true, true},
        Key{"Comma", u',', u',', true, true}, Key{"PointUnderComma", u'.', u',', true, false},
        Key{"CommaUnderPoint", u',', u'.', true, false}, Key{"Letter", u'a', u'.', true, false},
        Key{"Space", u' ', u'.', true, false}, Key{"ArabicDigit", u'\u0665', u'.', true, false},
        Key{"Null", u'\0', u'.', true, true}, Key{"Backspace", u'\b', u'.', true, true},
        Key{"Tab", u'\t', u'.', true, true}, Key{"Delete", u'\x7f', u'.', true, true},
        Key{"CarriageReturn", u'\r', u'.', true, false}, Key{"LineFeed", u'\n', u'.', true, false},
        Key{"DigitWithEditorDisabled", u'7', u'.', false, false},
        Key{"BackspaceWithEditorDisabled", u'\b', u'.', false, true},
        Key{"EnterWithEditorDisabled", u'\r', u'.', false, false}),
    [](const auto& info) { return info.param.name; });

// Catches a filter that drops a whole committed text for one refused character, or reports a
// refusal where nothing was dropped.
TEST(KeyFilter, KeepsWhatPassesOfATypedText)
{
    const SpinEditRules rules = WholeNumberField;
    const auto kept = rules.Keep(u"1a2 x,", u',');
    EXPECT_EQ(kept.text, u"12,");
    EXPECT_TRUE(kept.refused);
    const auto all = rules.Keep(u"+12", u'.');
    EXPECT_EQ(all.text, u"+12");
    EXPECT_FALSE(all.refused);
    EXPECT_FALSE(rules.Keep(u"", u'.').refused);
}

// --- Reading, range, step, leave ---------------------------------------------------------------

struct Reading {
    const char* name;
    const char16_t* text;
    int value;
    Texts writes;
};

void PrintTo(const Reading& r, std::ostream* os)
{
    *os << r.name;
}

class ValueRead : public testing::TestWithParam<Reading> {};

// Catches a read that clamps, a fallback that is not rewritten (or a rewrite of text that
// converts), and a peek that rewrites.
TEST_P(ValueRead, ConvertsOrFallsBackToMinValue)
{
    const Reading& r = GetParam();
    const SpinEditRules::Read read = WholeNumberField.Value(r.text);
    EXPECT_EQ(read.value, r.value);
    EXPECT_EQ(read.writes, r.writes);
    EXPECT_EQ(WholeNumberField.PeekValue(r.text), r.value);
}

INSTANTIATE_TEST_SUITE_P(Texts, ValueRead,
                         testing::Values(Reading{"Empty", u"", 1, {u"1"}},
                                         Reading{"LeadingZeros", u"007", 7, {}},
                                         Reading{"LeadingSpace", u" 5", 5, {}},
                                         Reading{"TrailingSpace", u"5 ", 1, {u"1"}},
                                         Reading{"AboveRangeNotClamped", u"150", 150, {}},
                                         Reading{"Hexadecimal", u"$10", 16, {}},
                                         Reading{"Overflow", u"99999999999", 1, {u"1"}},
                                         Reading{"Separator", u"1.5", 1, {u"1"}}),
                         [](const auto& info) { return info.param.name; });

// Catches a fallback to a fixed 1 instead of MinValue.
TEST(ValueRead, FallsBackToTheFieldsOwnMinimum)
{
    const SpinEditRules rules(5, 10);
    EXPECT_EQ(rules.Value(u"x").value, 5);
    EXPECT_EQ(rules.Value(u"x").writes, Texts{u"5"});
}

struct Range {
    const char* name;
    int minValue;
    int maxValue;
    long long value;
    int checked;
};

void PrintTo(const Range& r, std::ostream* os)
{
    *os << r.name;
}

class CheckValue : public testing::TestWithParam<Range> {};

// Catches a range check that misorders its bounds, or clamps when there is no range.
TEST_P(CheckValue, ClampsIntoTheRange)
{
    const Range& r = GetParam();
    EXPECT_EQ(SpinEditRules(r.minValue, r.maxValue).CheckValue(r.value), r.checked);
}

INSTANTIATE_TEST_SUITE_P(
    Values, CheckValue,
    testing::Values(Range{"Below", 1, 99, 0, 1}, Range{"Above", 1, 99, 150, 99},
                    Range{"Inside", 1, 99, 42, 42}, Range{"NoRange", 5, 5, 1000, 1000},
                    Range{"NoRangePastInt", 0, 0, 3000000000LL, 2147483647},
                    Range{"NoRangeBelowInt", 0, 0, -3000000000LL, -2147483647 - 1},
                    Range{"ReversedBoundsBelow", 10, 5, 0, 10},
                    Range{"ReversedBoundsBetween", 10, 5, 7, 10},
                    Range{"ReversedBoundsAbove", 10, 5, 20, 5}),
    [](const auto& info) { return info.param.name; });

struct Change {
    const char* name;
    SpinEditRules rules;
    const char16_t* text;
    int delta;
    Texts writes;
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.name;
}

class Step : public testing::TestWithParam<Change> {};

// Catches a step past the ends, a step from an unread text (the rewrite to "1" comes first),
// an increment ignored, and a step that wraps at the ends of int.
TEST_P(Step, WritesTheReadThenTheNewValue)
{
    const Change& c = GetParam();
    EXPECT_EQ(c.rules.Step(c.text, c.delta), c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Step,
    testing::Values(
        Change{"Up", WholeNumberField, u"1", 1, {u"2"}},
        Change{"Down", WholeNumberField, u"7", -1, {u"6"}},
        Change{"UpStopsAt99", WholeNumberField, u"99", 1, {u"99"}},
        Change{"DownStopsAt1", WholeNumberField, u"1", -1, {u"1"}},
        Change{"FromAboveTheRange", WholeNumberField, u"150", 1, {u"99"}},
        Change{"FromBelowTheRange", WholeNumberField, u"-5", -1, {u"1"}},
        Change{"FromUnconvertible", WholeNumberField, u"abc", 1, {u"1", u"2"}},
        Change{"ByTheIncrement", SpinEditRules(1, 99, 5), u"10", -1, {u"5"}},
        Change{"NoRangeStopsAtInt", SpinEditRules(0, 0), u"2147483647", 1, {u"2147483647"}}),
    [](const auto& info) { return info.param.name; });

struct Leaving {
    const char* name;
    const char16_t* text;
    bool focused;
    Texts writes;
};

void PrintTo(const Leaving& l, std::ostream* os)
{
    *os << l.name;
}

class Leave : public testing::TestWithParam<Leaving> {};

// Catches a field that does not clamp when left or edited from outside, one that rewrites
// text already in range, and an outside edit that clamps the field the user is typing in.
TEST_P(Leave, ClampsAsLeavingDoes)
{
    const Leaving& l = GetParam();
    if (!l.focused) {
        EXPECT_EQ(WholeNumberField.Exited(l.text), l.writes);
    }
    EXPECT_EQ(WholeNumberField.EditedFromOutside(l.text, l.focused), l.writes);
}

INSTANTIATE_TEST_SUITE_P(Texts, Leave,
                         testing::Values(Leaving{"Zero", u"0", false, {u"1"}},
                                         Leaving{"Above", u"150", false, {u"99"}},
                                         Leaving{"Negative", u"-5", false, {u"1"}},
                                         Leaving{"InRangeKeptAsTyped", u"07", false, {}},
                                         Leaving{"HexadecimalInRangeKept", u"$10", false, {}},
                                         Leaving{"Unconvertible", u"1-", false, {u"1"}},
                                         Leaving{"FocusedKeepsAbove", u"150", true, {}},
                                         Leaving{"FocusedKeepsUnconvertible", u"abc", true, {}}),
                         [](const auto& info) { return info.param.name; });

// --- Generate ----------------------------------------------------------------------------------

// Fields that keep their texts and record every write, in order.
class RecordedFields final : public Fields {
public:
    explicit RecordedFields(std::array<std::u16string, 4> texts) : texts_(std::move(texts)) {}

    std::u16string Text(Field field) const override { return texts_[Index(field)]; }
    void SetText(Field field, std::u16string_view text) override
    {
        texts_[Index(field)] = text;
        writes.push_back(u"field " + std::u16string(1, u'0' + Index(field)) + u": " +
                         std::u16string(text));
    }
    void SetPanel(Panel panel, std::u16string_view caption) override
    {
        writes.push_back((panel == Panel::TotalXP ? u"total: " : u"each: ") +
                         std::u16string(caption));
    }

    Texts writes;

private:
    static int Index(Field field) { return static_cast<int>(field); }
    std::array<std::u16string, 4> texts_;
};

struct Generation {
    const char* name;
    std::array<std::u16string, 4> texts; // party size, level, monsters, challenge rating
    char16_t separator;
    Texts writes;
    std::optional<std::u16string> error; // the error box's text
};

void PrintTo(const Generation& r, std::ostream* os)
{
    *os << r.name;
}

class GenerateRun : public testing::TestWithParam<Generation> {};

// Catches reads out of order or counted wrong (a rewrite lands at its read, the monster count
// is read twice), a panel written before its read or after a later error, an error raised
// before the total it follows, and a separator not passed on.
TEST_P(GenerateRun, WritesInOrderThenRaises)
{
    const Generation& r = GetParam();
    RecordedFields fields(r.texts);
    std::optional<std::u16string> error;
    try {
        Generate(fields, r.separator);
    } catch (...) {
        error = ErrorText(std::current_exception(), Abort::Silent);
    }
    EXPECT_EQ(fields.writes, r.writes);
    EXPECT_EQ(error, r.error);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, GenerateRun,
    testing::Values(
        Generation{
            "InitialTexts", {u"1", u"1", u"1", u"1"}, u'.', {u"total: 300", u"each: 300"}, {}},
        Generation{
            "ShareTruncates", {u"7", u"1", u"2", u"1"}, u'.', {u"total: 600", u"each: 85"}, {}},
        Generation{"Level5Cr5", {u"4", u"5", u"1", u"5"}, u'.', {u"total: 1500", u"each: 375"}, {}},
        Generation{
            "CommaSeparator", {u"1", u"1", u"1", u"0,5"}, u',', {u"total: 150", u"each: 150"}, {}},
        Generation{"PointRefusedUnderComma",
                   {u"1", u"1", u"1", u"0.5"},
                   u',',
                   {},
                   u"'0.5' is not a valid floating point value."},
        Generation{"RewritesAtEachRead",
                   {u"abc", u"", u"zz", u"1"},
                   u'.',
                   {u"field 1: 1", u"field 2: 1", u"total: 300", u"field 0: 1", u"each: 300"},
                   {}},
        Generation{"LevelReadBeforeTheRefusedRating",
                   {u"1", u"abc", u"zz", u"x"},
                   u'.',
                   {u"field 1: 1"},
                   u"'x' is not a valid floating point value."},
        Generation{"TotalShownBeforeTheShareFails",
                   {u"0", u"1", u"zz", u"1"},
                   u'.',
                   {u"field 2: 1", u"total: 300"},
                   u"Division by zero."},
        Generation{"LargestInRange",
                   {u"1", u"1", u"99", u"99"},
                   u'.',
                   {u"total: 1680144444", u"each: 1680144444"},
                   {}},
        Generation{"ExactSingle",
                   {u"1", u"1", u"1", u"4.0000002384185791015625001"},
                   u'.',
                   {u"total: 1362", u"each: 1362"},
                   {}}),
    [](const auto& info) { return info.param.name; });

// Catches a refused rating whose message loses units on the way: U+0000, a lone surrogate.
TEST(GenerateRun, QuotesAnyRefusedTextWhole)
{
    const std::u16string cr(u"1\0\xd800<b>", 7);
    RecordedFields fields({u"1", u"1", u"1", cr});
    try {
        Generate(fields, u'.');
        FAIL() << "accepted";
    } catch (...) {
        EXPECT_EQ(ErrorText(std::current_exception(), Abort::Silent),
                  u"'" + cr + u"' is not a valid floating point value.");
    }
}

} // namespace
