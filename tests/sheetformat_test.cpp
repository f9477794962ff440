// The party sheet's file: the text it writes, the round trip of any UTF-16, damaged texts
// refused with a plain message, a newer version, and a sheet typed with a comma.
#include "core/sheet.h"
#include "core/sheetformat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Widens byte by byte, so each char becomes one UTF-16 unit. That is right for ASCII, which is
// what its callers pass: digits from std::to_string. A UTF-8 sequence would come out as several
// wrong units.
std::u16string Wide(std::string_view text)
{
    return {text.begin(), text.end()};
}

// Turns UTF-16 into bytes that gtest can compare and print. Each unit from 0x80 up becomes '?', so
// two different texts can narrow to the same string. Compare narrowed text where plain ASCII is
// expected, and the u16string itself otherwise.
std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// The base that the damaged, newer and unwritable sheets are made from by one change each. Its
// values are chosen so that a search hits one place: one character is present and the other
// absent, so "present":true and false} each occur once in the written text. Changing a value here
// also moves the character positions expected in DamagedTextsAreRefused.
SheetFile Small()
{
    SheetFile sheet;
    sheet.characters = {{u"Aria", u"5", u"10000", true}, {u"", u"1", u"", false}};
    sheet.groups = {{u"4", u"0,33", u','}};
    return sheet;
}

// Compares two sheets field by field, cell texts as they stand: "007" and "7" differ here. A
// member added to the format needs a line here too, or RoundTrip will not notice its loss.
bool Same(const SheetFile& a, const SheetFile& b)
{
    // Flattens an award record into one string per character, so that vector comparison does the
    // rest. The "|" keeps neighbouring fields apart: without it, "1" then "23" would equal "12"
    // then "3". A character with no award becomes "null", which keeps its place in the list.
    auto record = [](const std::optional<AwardRecord>& r) {
        std::vector<std::u16string> flat;
        if (!r)
            return flat;
        for (const auto& e : r->characters) {
            flat.push_back(e ? e->xpBefore + u"|" + e->xpAfter + u"|" +
                                   Wide(std::to_string(e->added)) + u"|" +
                                   Wide(std::to_string(e->levelBefore)) + u"|" +
                                   Wide(std::to_string(e->levelAfter))
                             : u"null");
        }
        return flat;
    };
    // The sizes are compared first because the loops below index b by a's length. has_value is
    // compared separately because no record and a record with no characters both flatten to an
    // empty list.
    if (a.characters.size() != b.characters.size() || a.groups.size() != b.groups.size() ||
        a.oneLevel != b.oneLevel || a.lastAward.has_value() != b.lastAward.has_value() ||
        record(a.lastAward) != record(b.lastAward))
        return false;
    for (std::size_t i = 0; i < a.characters.size(); ++i) {
        const auto& x = a.characters[i];
        const auto& y = b.characters[i];
        if (x.name != y.name || x.level != y.level || x.xp != y.xp || x.present != y.present)
            return false;
    }
    for (std::size_t i = 0; i < a.groups.size(); ++i) {
        const auto& x = a.groups[i];
        const auto& y = b.groups[i];
        if (x.count != y.count || x.challengeRating != y.challengeRating ||
            x.separator != y.separator)
            return false;
    }
    return true;
}

// Catches a change to the format that would strand the files already written.
TEST(SheetFormat, WritesTheVersionOneText)
{
    SheetFile sheet = Small();
    // One character with an award and one without, to show both shapes an entry can take: an
    // object, and null in the place of a character who got nothing.
    sheet.lastAward = AwardRecord{{AwardedCharacter{u"", u"375", 375, 1, 1}, std::nullopt}};
    // Exact down to member order, line breaks and the final newline. The amount added is written
    // as a quoted text while the levels are bare numbers.
    EXPECT_EQ(Narrow(WriteSheet(sheet).value()),
              "{\"format\":\"wyrmtally-party-sheet\",\"version\":1,\"oneLevelPerAward\":true,"
              "\"characters\":[\n"
              "  {\"name\":\"Aria\",\"level\":\"5\",\"xp\":\"10000\",\"present\":true},\n"
              "  {\"name\":\"\",\"level\":\"1\",\"xp\":\"\",\"present\":false}],\n"
              "\"groups\":[\n"
              "  {\"count\":\"4\",\"cr\":\"0,33\",\"separator\":\",\"}],\n"
              "\"lastAward\":{\"characters\":[\n"
              "  {\"xpBefore\":\"\",\"xpAfter\":\"375\",\"added\":\"375\",\"levelBefore\":1,"
              "\"levelAfter\":1},\n"
              "  null]}}\n");
}

// Catches a unit lost or changed on the way through the file (a NUL, a lone surrogate, a
// quote, a backslash, non-ASCII), a byte outside ASCII in the file, and a field not kept.
TEST(SheetFormat, RoundTrip)
{
    SheetFile sheet;
    sheet.oneLevel = false;
    // The levels "150" and "abc" are not valid levels, yet must come back unchanged: the file
    // keeps what was typed in a level cell. The dragon lies outside the 16-bit range, so it takes
    // a surrogate pair.
    sheet.characters = {{u"\U0001F409 Wyrm \"the\" \\ <b>Great</b> é", u"150", u"190000", true},
                        {u"", u"abc", u"", false}};
    sheet.groups = {
        {u"99", u"", u'.'}, {u"", u"0,5", u','}, {u"1", std::u16string(1000, u'7'), u'\x066b'}};
    // The sv suffix gives the literal its full length; as a plain pointer it would end at the NUL
    // after the "1". The space between \xd800 and \xdc00 keeps them two lone surrogates, since
    // side by side they would form a valid pair.
    sheet.groups[0].challengeRating = std::u16string(u"1\u00002\xd800 \xdc00x\x7f\u2028"sv);
    // Here the character without an award comes first, and the other stays at level 99 with 0
    // added, so zero and the highest level pass through as well.
    sheet.lastAward = AwardRecord{{std::nullopt, AwardedCharacter{u"007", u"0", 0, 99, 99}}};
    const std::optional<std::u16string> text = WriteSheet(sheet);
    ASSERT_TRUE(text);
    // Allows the newline and 0x20 to 0x7E. The DEL, the U+2028 and the U+066B separator above must
    // therefore all have been written as escapes.
    EXPECT_TRUE(std::all_of(text->begin(), text->end(),
                            [](char16_t c) { return c == u'\n' || (c >= 0x20 && c < 0x7f); }));
    const SheetReading back = ReadSheet(*text);
    // Must stop the test on failure, since the next line dereferences the sheet, which a refused
    // text does not have.
    ASSERT_EQ(back.status, SheetReading::Status::Ok) << Narrow(back.message);
    EXPECT_TRUE(Same(*back.sheet, sheet));
    // Written again, the same text.
    EXPECT_EQ(WriteSheet(*back.sheet), text);
}

// Catches a sheet typed with a comma read with the separator where it is opened, and a file
// an editor saved with a byte order mark refused.
TEST(SheetFormat, GermanSheetOpensWhereTheSeparatorIsAPoint)
{
    // Also written without the line breaks and indents WriteSheet puts in, so the reader must not
    // depend on that layout.
    const SheetReading read = ReadSheet(
        u"\ufeff{\"format\":\"wyrmtally-party-sheet\",\"version\":1,\"oneLevelPerAward\":true,"
        u"\"characters\":[{\"name\":\"Jörg\",\"level\":\"1\",\"xp\":\"\",\"present\":true}],"
        u"\"groups\":[{\"count\":\"1\",\"cr\":\"0,5\",\"separator\":\",\"}],\"lastAward\":null}");
    ASSERT_EQ(read.status, SheetReading::Status::Ok) << Narrow(read.message);
    EXPECT_EQ(read.sheet->characters[0].name, u"Jörg");
    const SheetFileGroup& g = read.sheet->groups[0];
    EXPECT_EQ(g.challengeRating, u"0,5");
    // The separator comes from the group in the file, so "0,5" is read as 0.5. One such monster
    // against one present level 1 character gives the 150 expected below.
    const SheetGroup group{g.count, ReadChallengeRating(g.challengeRating, g.separator)};
    const SheetResult r =
        EvaluateSheet(std::vector{SheetCharacter{u"1", u"", true}}, std::vector{group}, true);
    EXPECT_EQ(r.characters[0].encounter, u"150");
}

struct DamagedCase {
    const char* name;
    // Owns its text, because most cases are built from temporaries that Replace returns.
    std::u16string text;
    const char* message; // after "This party sheet can't be read: "
};

// Changes the first match and leaves the caller's text alone, as it works on a copy. If nothing
// matches, the expectation names the searched text and replace then throws std::out_of_range, so a
// case can't quietly test the undamaged sheet.
std::u16string Replace(std::u16string text, std::u16string_view from, std::u16string_view to)
{
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::u16string::npos) << Narrow(from);
    return text.replace(at, from.size(), to);
}

// Catches a damaged text taken for a sheet (a part of it, a wrong type, rows past the limit, a
// bad escape, a member missing, unknown or twice), and a message that is not plain.
TEST(SheetFormat, DamagedTextsAreRefused)
{
    // 271 units long, the last a newline. The loop over cuts at the end stops at 269, because the
    // first 270 units already make a complete sheet without its newline.
    const std::u16string good = WriteSheet(Small()).value();
    std::u16string hundred = good;
    // Each round adds a row after the first absent character: 2 rows and 98 more make 100, one
    // past the limit, in text that is still valid JSON.
    for (int i = 0; i < 98; ++i)
        hundred = Replace(hundred, u"false}",
                          u"false},{\"name\":\"\",\"level\":\"1\",\"xp\":\"\","
                          u"\"present\":false}");
    // The brackets balance and sit in a member the format does not have, yet the expected message
    // is about the depth, so nesting must be refused before unknown members are.
    std::u16string deep = u"{\"format\":\"wyrmtally-party-sheet\",\"version\":1,\"x\":";
    deep += std::u16string(20, u'[') + std::u16string(20, u']') + u"}";
    // Positions in the messages count from 1 in the whole text. In the good sheet the A of Aria is
    // character 97, so in "Ar\xia" the backslash is 99 and the x, where the error is reported, is
    // 100. Any change to the written layout before a damaged spot shifts these numbers.
    const DamagedCase cases[] = {
        {"Empty", u"", "it ends too soon."},
        {"NotJson", u"Aria,5,10000", "it is not valid JSON: a value is missing (at character 1)."},
        {"Array", u"[]", "it is not a Wyrmtally party sheet."},
        {"OtherFormat", Replace(good, u"party-sheet", u"party"),
         "it is not a Wyrmtally party sheet."},
        {"VersionZero", Replace(good, u"\"version\":1", u"\"version\":0"),
         "its version is not a whole number from 1."},
        {"VersionText", Replace(good, u"\"version\":1", u"\"version\":\"1\""),
         "its version is not a whole number from 1."},
        {"VersionFraction", Replace(good, u"\"version\":1", u"\"version\":1.0"),
         "its version is not a whole number from 1."},
        {"LevelNumber", Replace(good, u"\"level\":\"5\"", u"\"level\":5"),
         "the member \"level\" of character 1 is not a text."},
        {"PresentText", Replace(good, u"\"present\":true", u"\"present\":\"true\""),
         "the member \"present\" of character 1 is not true or false."},
        {"GroupsObject",
         Replace(good, u"[\n  {\"count\":\"4\",\"cr\":\"0,33\",\"separator\":\",\"}]", u"{}"),
         "the member \"groups\" is not a list."},
        {"MissingXP", Replace(good, u"\"xp\":\"10000\",", u""),
         "the member \"xp\" of character 1 is missing."},
        {"UnknownMember", Replace(good, u"\"present\":true", u"\"present\":true,\"hp\":\"7\""),
         "a member of character 1 is not one this version knows."},
        {"Twice", Replace(good, u"\"present\":true", u"\"present\":true,\"present\":true"),
         "a member is given twice."},
        {"XPLetters", Replace(good, u"10000", u"1e4"),
         "the XP of character 1 is not a whole number."},
        {"NameControl", Replace(good, u"Aria", u"Ar\\u0000ia"),
         "the name of character 1 is longer than 100 characters or holds a character a name "
         "can't."},
        {"NameTooLong", Replace(good, u"Aria", std::u16string(101, u'a')),
         "the name of character 1 is longer than 100 characters or holds a character a name "
         "can't."},
        {"Separator", Replace(good, u"\"separator\":\",\"", u"\"separator\":\",,\""),
         "the separator of group 1 is not one character."},
        {"TooManyRows", hundred, "it has a list of more than 99 rows."},
        {"BadEscape", Replace(good, u"Aria", u"Ar\\xia"),
         "it is not valid JSON: a text holds an escape that is not valid (at character 100)."},
        {"ShortUnicodeEscape", Replace(good, u"Aria", u"\\u12G4"),
         "it is not valid JSON: an escape \\u is not followed by four hexadecimal digits (at "
         "character 101)."},
        {"EscapeCutShort", u"{\"format\":\"\\ud8", "it ends too soon."},
        {"RawNewlineInText", Replace(good, u"Aria", u"Ar\nia"),
         "it is not valid JSON: a text holds a control character that is not escaped (at "
         "character 99)."},
        {"TrailingComma", Replace(good, u"false}]", u"false},]"),
         "it is not valid JSON: a value is missing (at character 195)."},
        {"MoreAfterTheEnd", good + u"{}",
         "it is not valid JSON: there is more after its end (at "
         "character 272)."},
        {"Deep", deep, "it is nested too deeply."},
        {"AwardLevel",
         Replace(good, u"\"lastAward\":null",
                 u"\"lastAward\":{\"characters\":[{\"xpBefore\":\"\",\"xpAfter\":\"1\",\"added\":"
                 u"\"1\",\"levelBefore\":0,\"levelAfter\":1}]}"),
         "the member \"levelBefore\" of the last award's character 1 is not a level from 1 to "
         "99."},
        {"AwardAdded",
         Replace(good, u"\"lastAward\":null",
                 u"\"lastAward\":{\"characters\":[{\"xpBefore\":\"\",\"xpAfter\":\"1\",\"added\":"
                 u"\"-1\",\"levelBefore\":1,\"levelAfter\":1}]}"),
         "the XP added of the last award's character 1 is not a whole number."},
    };
    // Uses EXPECT throughout, so one failing case does not hide the others; the name tells which
    // one failed.
    for (const DamagedCase& c : cases) {
        const SheetReading r = ReadSheet(c.text);
        EXPECT_EQ(r.status, SheetReading::Status::Damaged) << c.name;
        // A refused text must not hand over the part read before the damage.
        EXPECT_FALSE(r.sheet) << c.name;
        EXPECT_EQ(Narrow(r.message), std::string("This party sheet can't be read: ") + c.message)
            << c.name;
    }
    // Every cut of a sheet short of its end is damaged.
    for (std::size_t length = 0; length + 1 < good.size(); ++length)
        ASSERT_EQ(ReadSheet(std::u16string_view(good).substr(0, length)).status,
                  SheetReading::Status::Damaged)
            << length;
}

// Catches a sheet the reader would refuse written anyway, which would lose the party at the
// next reading.
TEST(SheetFormat, WritesOnlyWhatReadsBack)
{
    SheetFile sheet = Small();
    // Resizing fills up with default characters to 100 rows, one more than a sheet may have.
    sheet.characters.resize(100);
    EXPECT_FALSE(WriteSheet(sheet));
    sheet = Small();
    sheet.characters[0].name = u"tab\there";
    EXPECT_FALSE(WriteSheet(sheet));
    sheet = Small();
    sheet.groups[0].challengeRating.assign(SheetFormat::MaxCellText + 1, u'1');
    EXPECT_FALSE(WriteSheet(sheet));
    // Replaces the overlong text with a very long one that is still within MaxCellText, to show
    // that the reader takes as much as the writer lets through.
    sheet.groups[0].challengeRating.assign(4'000'000, u'1');
    const std::optional<std::u16string> large = WriteSheet(sheet);
    ASSERT_TRUE(large);
    EXPECT_EQ(ReadSheet(*large).sheet->groups[0].challengeRating.size(), 4'000'000u);
}

// Catches a newer sheet taken for damaged (and so moved aside by a face), or read as ours.
TEST(SheetFormat, NewerVersion)
{
    const std::u16string good = WriteSheet(Small()).value();
    // The first text has an unknown member, which in version 1 makes a sheet damaged; under
    // version 2 it must be passed over. The second has a version too large for a 64-bit integer,
    // which must still count as newer and not overflow into a bad version.
    const std::u16string newer[] = {
        Replace(Replace(good, u"\"version\":1", u"\"version\":2"), u"\"present\":true",
                u"\"present\":true,\"hp\":\"7\""),
        Replace(good, u"\"version\":1", u"\"version\":99999999999999999999999")};
    for (const std::u16string& text : newer) {
        const SheetReading r = ReadSheet(text);
        EXPECT_EQ(r.status, SheetReading::Status::Newer);
        EXPECT_EQ(Narrow(r.message), "This party sheet was written by a newer version of "
                                     "Wyrmtally.");
        // A newer sheet that can be followed is still returned, so that a window can show it
        // read-only.
        ASSERT_TRUE(r.sheet);
        EXPECT_EQ(r.sheet->characters[0].name, u"Aria");
    }
    // A shape this version can't follow: still newer, with nothing to show.
    const SheetReading r = ReadSheet(u"{\"version\":3,\"format\":\"wyrmtally-party-sheet\","
                                     u"\"characters\":{\"list\":[]}}");
    EXPECT_EQ(r.status, SheetReading::Status::Newer);
    // So Newer does not promise a sheet: a caller must check that there is one before using it.
    EXPECT_FALSE(r.sheet);
}

} // namespace
