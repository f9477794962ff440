/*
 * Turns a party sheet into JSON text and back. WriteSheet checks the sheet with Broken, then
 * builds the text through Writer. ReadSheet goes the other way: Parser makes a tree of Value, the
 * format name and version are checked, Shape copies the tree into a SheetFile, and Broken applies
 * the same limits as for writing. Any failure on the way is thrown as Damage, whose words
 * ReadSheet turns into the message for the user. A sheet of a higher version is read leniently and
 * reported as newer, with its content only where that still fits.
 */
#include "core/sheetformat.h"

#include "core/namecellrules.h"
#include "core/xpcellrules.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// ReadSheet compares this exactly, so changing it makes every sheet already written unreadable.
constexpr std::u16string_view formatName = u"wyrmtally-party-sheet";

std::u16string Number(std::uint64_t value)
{
    return XPCellRules::Text(value);
}

// --- Limits, the same for writing and reading ---------------------------------------------------

bool IsDigits(std::u16string_view text)
{
    // True for an empty text, so a caller that needs at least one digit must check that itself.
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

bool IsXPText(std::u16string_view text)
{
    // Empty passes, as an XP cell may be empty. Only the form and length are checked, not the
    // value.
    return text.size() <= SheetFormat::MaxCellText && IsDigits(text);
}

bool IsLevel(int level)
{
    return level >= 1 && level <= 99;
}

// What breaks the format's limits, as the end of the sentence "This party sheet can't be read:".
std::optional<std::u16string> Broken(const SheetFile& sheet)
{
    // Parser already stops at a list longer than MaxRows, so the row limits here matter for
    // writing. The 99 in the messages is written out and has to follow MaxRows.
    if (sheet.characters.size() > SheetFormat::MaxRows)
        return u"it has more than 99 characters";
    if (sheet.groups.size() > SheetFormat::MaxRows)
        return u"it has more than 99 groups of monsters";
    for (std::size_t i = 0; i < sheet.characters.size(); ++i) {
        const SheetFileCharacter& c = sheet.characters[i];
        // Starts with a space and counts from 1, to fit after "the name" or "the level" in the
        // messages.
        const std::u16string which = u" of character " + Number(i + 1);
        if (!NameCellRules::IsValid(c.name))
            return u"the name" + which +
                   u" is longer than 100 characters or holds a character a name can't";
        // Only the length is limited: a level's text may hold anything the cell held, while an XP
        // must be digits.
        if (c.level.size() > SheetFormat::MaxCellText)
            return u"the level" + which + u" is too long";
        if (!IsXPText(c.xp))
            return u"the XP" + which + u" is not a whole number";
    }
    for (std::size_t i = 0; i < sheet.groups.size(); ++i) {
        const SheetFileGroup& g = sheet.groups[i];
        if (g.count.size() > SheetFormat::MaxCellText ||
            g.challengeRating.size() > SheetFormat::MaxCellText)
            return u"a text of group " + Number(i + 1) + u" is too long";
    }
    if (sheet.lastAward) {
        // The number of entries is not compared with the number of characters. A record that
        // doesn't match the rows passes here, and UndoAward gives none for it.
        const auto& entries = sheet.lastAward->characters;
        if (entries.size() > SheetFormat::MaxRows)
            return u"its last award has more than 99 characters";
        for (const std::optional<AwardedCharacter>& e : entries) {
            // The same ranges as UndoAward asks for, so a record that passes here fails there only
            // if the rows differ in number.
            if (e &&
                (!IsXPText(e->xpBefore) || !IsXPText(e->xpAfter) || e->added > XPCellRules::MaxXP ||
                 !IsLevel(e->levelBefore) || !IsLevel(e->levelAfter)))
                return u"its last award is not one the sheet could have made";
        }
    }
    return std::nullopt;
}

// --- Writing ------------------------------------------------------------------------------------

class Writer {
public:
    // Adds the text unescaped: for punctuation and literals only, never for a cell's text.
    void Raw(std::u16string_view text) { out_ += text; }

    // Printable ASCII but the quote and the backslash as it is; every other unit escaped, so
    // the bytes are ASCII and a NUL or a lone surrogate survives.
    void String(std::u16string_view text)
    {
        static constexpr char16_t hex[] = u"0123456789abcdef";
        out_ += u'"';
        for (char16_t c : text) {
            if (c == u'"' || c == u'\\') {
                out_ += u'\\';
                out_ += c;
            } else if (c >= 0x20 && c < 0x7f) {
                out_ += c;
            } else {
                out_ += u"\\u";
                // Four hex digits from the highest down: U+00E9 gives 0, 0, e, 9. A surrogate pair
                // becomes two escapes, one for each unit, which String in Parser joins again
                // simply by appending both.
                for (int shift = 12; shift >= 0; shift -= 4)
                    out_ += hex[(c >> shift) & 0xf];
            }
        }
        out_ += u'"';
    }

    void Member(std::u16string_view name, std::u16string_view text)
    {
        Name(name);
        String(text);
    }
    void Flag(std::u16string_view name, bool value)
    {
        Name(name);
        Raw(value ? u"true" : u"false");
    }
    // Written without quotes, as a JSON number, so it must be read back as Kind::Number.
    void Whole(std::u16string_view name, std::uint64_t value)
    {
        Name(name);
        Raw(Number(value));
    }
    // Members after the first of an object take a comma before them.
    void Name(std::u16string_view name)
    {
        // Something must have been written before the first call, since back() needs a non-empty
        // text. A brace means a new object; a line break means the caller has already written the
        // comma, as WriteSheet does after a list. A member's text can't be mistaken for either,
        // because it ends with its closing quote.
        if (out_.back() != u'{' && out_.back() != u'\n')
            out_ += u',';
        String(name);
        out_ += u':';
    }

    std::u16string out_;
};

// Adds only the record's object; the member name before it is the caller's to write.
void WriteRecord(Writer& w, const AwardRecord& record)
{
    w.Raw(u"{\"characters\":[");
    for (std::size_t i = 0; i < record.characters.size(); ++i) {
        w.Raw(i == 0 ? u"\n  " : u",\n  ");
        const std::optional<AwardedCharacter>& e = record.characters[i];
        if (!e) {
            // An absent character keeps its place as null, because entries are matched to rows by
            // position.
            w.Raw(u"null");
            continue;
        }
        w.Raw(u"{");
        w.Member(u"xpBefore", e->xpBefore);
        w.Member(u"xpAfter", e->xpAfter);
        // Written as a quoted text, unlike the levels, and Shape::Sheet reads it as one: both
        // sides have to change together.
        w.Member(u"added", Number(e->added));
        // The casts can't meet a negative level, as WriteSheet has had Broken check for 1 to 99
        // first.
        w.Whole(u"levelBefore", static_cast<std::uint64_t>(e->levelBefore));
        w.Whole(u"levelAfter", static_cast<std::uint64_t>(e->levelAfter));
        w.Raw(u"}");
    }
    w.Raw(u"]}");
}

// --- Reading ------------------------------------------------------------------------------------

// Why a text is not a sheet, thrown from deep in the reading to its one catch.
struct Damage {
    // A clause without capital or full stop, since Sentence puts words before it and a full stop
    // after it.
    std::u16string why;
};

// `kind` decides which of the other fields mean anything; the rest keep their defaults. A number
// stays as its text, so nothing is rounded and each reader decides which forms it takes.
struct Value {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    Kind kind = Kind::Null;
    bool flag = false;
    std::u16string text; // a string's units, or a number as written
    std::vector<Value> items;
    // An object's members, in order: names[i] is values[i]'s (a vector of the type being
    // defined may only hold it directly).
    std::vector<std::u16string> names;
    std::vector<Value> values;

    // The member called `name`, if any.
    const Value* Find(std::u16string_view name) const
    {
        // Parser refuses a repeated name, so the first match is the only one. The pointer is good
        // only while the object lives and gains no members.
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name)
                return &values[i];
        }
        return nullptr;
    }
};

// Strict JSON: what RFC 8259 allows and nothing else, nested at most a few levels deep.
class Parser {
public:
    // Keeps a view, so the text must outlive the parser. The values it returns own copies and
    // don't depend on it.
    explicit Parser(std::u16string_view text) : text_(text) {}

    Value Document()
    {
        Value value = Parse(0);
        Space();
        // One value is the whole document: `{} {}` is refused here.
        if (at_ != text_.size())
            Fail(u"there is more after its end");
        return value;
    }

private:
    // Bounds the recursion, so a text of nothing but opening brackets can't exhaust the stack. The
    // outermost value has depth 0, and a sheet itself goes no deeper than 4: sheet, last award,
    // its list, an entry, a member.
    static constexpr int maxDepth = 8;

    // The position is at_ counted from 1, in UTF-16 units and without a byte order mark. Next has
    // already moved past the unit it returned, so callers that want to point at that unit step
    // back first.
    [[noreturn]] void Fail(std::u16string_view what)
    {
        throw Damage{u"it is not valid JSON: " + std::u16string(what) + u" (at character " +
                     Number(at_ + 1) + u")"};
    }

    bool More() const { return at_ < text_.size(); }

    // Takes the unit and moves on. The end of the text is its own failure here, so callers need no
    // test before each unit.
    char16_t Next()
    {
        if (!More())
            throw Damage{u"it ends too soon"};
        return text_[at_++];
    }

    void Space()
    {
        while (More() && (text_[at_] == u' ' || text_[at_] == u'\t' || text_[at_] == u'\n' ||
                          text_[at_] == u'\r'))
            ++at_;
    }

    // Starts at the word's first letter, which Parse has looked at but not taken. For `trux` the x
    // is taken, stepped back to and reported as character 4. `truex` passes, and the x fails at
    // whatever is expected next.
    void Expect(std::u16string_view word)
    {
        for (char16_t c : word) {
            if (Next() != c) {
                --at_;
                Fail(u"a word that is not true, false or null");
            }
        }
    }

    Value Parse(int depth)
    {
        if (depth > maxDepth)
            throw Damage{u"it is nested too deeply"};
        Space();
        if (!More())
            throw Damage{u"it ends too soon"};
        Value value;
        // Only looked at: each branch below takes it itself or calls something that expects it
        // still there.
        const char16_t c = text_[at_];
        if (c == u'{') {
            value.kind = Value::Kind::Object;
            ++at_;
            Space();
            // The empty object is handled apart, so the loop can demand a name each time and
            // `{"a":1,}` is refused after its comma.
            if (More() && text_[at_] == u'}') {
                ++at_;
                return value;
            }
            for (;;) {
                Space();
                if (!More() || text_[at_] != u'"')
                    Fail(u"a member's name is not a text");
                std::u16string name = String();
                Space();
                if (Next() != u':')
                    Fail(u"a colon is missing");
                // Checked before the value is read. Otherwise Find would return the first and the
                // second would be lost without a word.
                if (value.Find(name))
                    throw Damage{u"a member is given twice"};
                // The name and its value are pushed as a pair to keep both lists in step. If
                // reading the value throws, the whole object is dropped with it.
                value.names.push_back(std::move(name));
                value.values.push_back(Parse(depth + 1));
                Space();
                const char16_t after = Next();
                if (after == u'}')
                    return value;
                if (after != u',')
                    Fail(u"a comma or a closing brace is missing");
            }
        }
        if (c == u'[') {
            value.kind = Value::Kind::Array;
            ++at_;
            Space();
            // Handled apart for the same reason: in `[1,]` the loop goes on to Parse, which finds
            // no value at the bracket.
            if (More() && text_[at_] == u']') {
                ++at_;
                return value;
            }
            for (;;) {
                value.items.push_back(Parse(depth + 1));
                // More rows than any sheet may hold: stop before reading them all.
                if (value.items.size() > SheetFormat::MaxRows)
                    throw Damage{u"it has a list of more than 99 rows"};
                Space();
                const char16_t after = Next();
                if (after == u']')
                    return value;
                if (after != u',')
                    Fail(u"a comma or a closing bracket is missing");
            }
        }
        if (c == u'"') {
            value.kind = Value::Kind::String;
            value.text = String();
            return value;
        }
        if (c == u't' || c == u'f') {
            value.kind = Value::Kind::Bool;
            value.flag = c == u't';
            Expect(value.flag ? u"true" : u"false");
            return value;
        }
        if (c == u'n') {
            // `kind` is left alone, as Null is its default.
            Expect(u"null");
            return value;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            value.kind = Value::Kind::Number;
            value.text = NumberText();
            return value;
        }
        // Fail never returns, so this path needs no value.
        Fail(u"a value is missing");
    }

    // Checks the form JSON gives a number and returns it as written: `-0.5e+3` comes back
    // unchanged. It must start at a minus or a digit, which Parse has made sure of.
    std::u16string NumberText()
    {
        const std::size_t start = at_;
        // Moves past a run of digits and gives its length, so 0 means that none were there.
        auto digits = [&] {
            const std::size_t from = at_;
            while (More() && text_[at_] >= u'0' && text_[at_] <= u'9')
                ++at_;
            return at_ - from;
        };
        if (text_[at_] == u'-')
            ++at_;
        const std::size_t first = at_;
        const std::size_t whole = digits();
        // Refuses a lone minus (no digits) and a leading zero: `0` and `0.5` pass, `05` does not.
        if (whole == 0 || (whole > 1 && text_[first] == u'0'))
            Fail(u"a number is not written as JSON writes one");
        if (More() && text_[at_] == u'.') {
            ++at_;
            if (digits() == 0)
                Fail(u"a number's fraction has no digits");
        }
        if (More() && (text_[at_] == u'e' || text_[at_] == u'E')) {
            ++at_;
            if (More() && (text_[at_] == u'+' || text_[at_] == u'-'))
                ++at_;
            if (digits() == 0)
                Fail(u"a number's exponent has no digits");
        }
        return std::u16string(text_.substr(start, at_ - start));
    }

    // One hexadecimal digit in either case. A wrong unit is stepped back to before failing, so
    // that the message points at it.
    int Hex()
    {
        const char16_t c = Next();
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        --at_;
        Fail(u"an escape \\u is not followed by four hexadecimal digits");
    }

    // Must be called at the opening quote, which it skips unchecked, and ends just past the
    // closing one. The result holds the text with its escapes resolved.
    std::u16string String()
    {
        ++at_; // the opening quote
        std::u16string out;
        for (;;) {
            const char16_t c = Next();
            if (c == u'"')
                return out;
            if (c < 0x20) {
                --at_;
                Fail(u"a text holds a control character that is not escaped");
            }
            // Any other unit is copied as it is, an unpaired surrogate too. What a cell may hold
            // is decided later, by Broken.
            if (c != u'\\') {
                out += c;
                continue;
            }
            switch (Next()) {
            case u'"':
                out += u'"';
                break;
            case u'\\':
                out += u'\\';
                break;
            case u'/':
                out += u'/';
                break;
            case u'b':
                out += u'\b';
                break;
            case u'f':
                out += u'\f';
                break;
            case u'n':
                out += u'\n';
                break;
            case u'r':
                out += u'\r';
                break;
            case u't':
                out += u'\t';
                break;
            case u'u': {
                int unit = 0;
                for (int i = 0; i < 4; ++i)
                    unit = unit * 16 + Hex();
                out += static_cast<char16_t>(unit);
                break;
            }
            default:
                // Back to the unit after the backslash, which is the one reported.
                --at_;
                Fail(u"a text holds an escape that is not valid");
            }
        }
    }

    std::u16string_view text_;
    // The next unit to read. It never passes the text's size, since it moves only over units that
    // are there.
    std::size_t at_ = 0;
};

// Where in the sheet a member is, put into words only when it is wrong: " of character 3".
struct Where {
    // A view, so it must refer to text that lasts, such as the literals used here. It starts with
    // a space, as Words is put straight after a quote or a word.
    std::u16string_view what; // "" for the sheet itself
    std::size_t index = 0;    // from 1; 0 for none

    std::u16string Words() const
    {
        return std::u16string(what) + (index == 0 ? std::u16string() : Number(index));
    }
};

// The sheet's shape over the JSON: each member where it belongs, of its type. With `lenient`
// (a newer version's sheet), members this version does not know are passed over.
class Shape {
public:
    explicit Shape(bool lenient) : lenient_(lenient) {}

    const Value* Find(const Value& object, std::u16string_view name) const
    {
        return object.Find(name);
    }

    // Missing and of the wrong kind are told apart in the message. The reference points into
    // `object`, so it lasts only as long as the parsed tree.
    const Value& Get(const Value& object, std::u16string_view name, Value::Kind kind,
                     Where where) const
    {
        const Value* value = Find(object, name);
        if (!value)
            throw Damage{u"the member \"" + std::u16string(name) + u"\"" + where.Words() +
                         u" is missing"};
        if (value->kind != kind)
            throw Damage{u"the member \"" + std::u16string(name) + u"\"" + where.Words() +
                         u" is not " + KindName(kind)};
        return *value;
    }

    // Every member of `object` is among `known`.
    void Only(const Value& object, std::initializer_list<std::u16string_view> known,
              Where where) const
    {
        // Leniency ends here: a missing member, or one of the wrong kind, still fails in a newer
        // sheet.
        if (lenient_)
            return;
        for (const std::u16string& name : object.names) {
            if (std::find(known.begin(), known.end(), name) == known.end())
                throw Damage{u"a member" + where.Words() + u" is not one this version knows"};
        }
    }

    std::u16string Text(const Value& object, std::u16string_view name, Where where) const
    {
        return Get(object, name, Value::Kind::String, where).text;
    }

    int Level(const Value& object, std::u16string_view name, Where where) const
    {
        const Value& number = Get(object, name, Value::Kind::Number, where);
        // One or two digits with no leading zero is exactly 1 to 99: `7` and `42` pass, while
        // `07`, `100`, `-3` and `1.0` don't. The parser never gives a number an empty text, so its
        // first unit is there.
        if (number.text.size() > 2 || !IsDigits(number.text) || number.text[0] == u'0')
            throw Damage{u"the member \"" + std::u16string(name) + u"\"" + where.Words() +
                         u" is not a level from 1 to 99"};
        int level = 0;
        for (char16_t c : number.text)
            level = level * 10 + (c - u'0');
        return level;
    }

    // Expects an object whose format and version ReadSheet has already checked. The first thing
    // wrong, in the order below, is the one reported.
    SheetFile Sheet(const Value& top) const
    {
        SheetFile sheet;
        Only(top,
             {u"format", u"version", u"oneLevelPerAward", u"characters", u"groups", u"lastAward"},
             {});
        sheet.oneLevel = Get(top, u"oneLevelPerAward", Value::Kind::Bool, {}).flag;
        for (const Value& row : Get(top, u"characters", Value::Kind::Array, {}).items) {
            // The row isn't added yet, so the size plus 1 is its position counted from 1.
            const Where where{u" of character ", sheet.characters.size() + 1};
            if (row.kind != Value::Kind::Object)
                throw Damage{u"character " + Number(sheet.characters.size() + 1) +
                             u" is not an object"};
            Only(row, {u"name", u"level", u"xp", u"present"}, where);
            sheet.characters.push_back({Text(row, u"name", where), Text(row, u"level", where),
                                        Text(row, u"xp", where),
                                        Get(row, u"present", Value::Kind::Bool, where).flag});
        }
        for (const Value& row : Get(top, u"groups", Value::Kind::Array, {}).items) {
            const Where where{u" of group ", sheet.groups.size() + 1};
            if (row.kind != Value::Kind::Object)
                throw Damage{u"group " + Number(sheet.groups.size() + 1) + u" is not an object"};
            Only(row, {u"count", u"cr", u"separator"}, where);
            const std::u16string separator = Text(row, u"separator", where);
            // One UTF-16 unit, as the field holds just one: a character written as a surrogate
            // pair has two and is refused.
            if (separator.size() != 1)
                throw Damage{u"the separator" + where.Words() + u" is not one character"};
            sheet.groups.push_back(
                {Text(row, u"count", where), Text(row, u"cr", where), separator[0]});
        }
        // Found without Get, which accepts a single kind, while this member may be null or an
        // object. Leaving it out is still an error.
        const Value* last = Find(top, u"lastAward");
        if (!last)
            throw Damage{u"the member \"lastAward\" is missing"};
        if (last->kind != Value::Kind::Null) {
            if (last->kind != Value::Kind::Object)
                throw Damage{u"the member \"lastAward\" is not an object or null"};
            Only(*last, {u"characters"}, {u" of the last award"});
            // Set before the rows are read, so an empty list gives a record with no entries, which
            // is not the same as having no last award.
            AwardRecord& record = sheet.lastAward.emplace();
            for (const Value& row :
                 Get(*last, u"characters", Value::Kind::Array, {u" of the last award"}).items) {
                // Added before the test for null, so an absent character keeps its place. That is
                // why the size below needs no plus 1.
                std::optional<AwardedCharacter>& entry = record.characters.emplace_back();
                if (row.kind == Value::Kind::Null)
                    continue;
                const Where where{u" of the last award's character ", record.characters.size()};
                if (row.kind != Value::Kind::Object)
                    throw Damage{u"an entry of the last award is not an object or null"};
                Only(row, {u"xpBefore", u"xpAfter", u"added", u"levelBefore", u"levelAfter"},
                     where);
                const std::u16string added = Text(row, u"added", where);
                // The empty text is tested by itself, because IsDigits accepts it. Fifteen digits
                // stay below 10^15, well within 64 bits; the XP limit itself is applied later, by
                // Broken.
                if (added.empty() || added.size() > 15 || !IsDigits(added))
                    throw Damage{u"the XP added" + where.Words() + u" is not a whole number"};
                entry = AwardedCharacter{
                    Text(row, u"xpBefore", where), Text(row, u"xpAfter", where),
                    XPCellRules::Peek(added).value_or(0), Level(row, u"levelBefore", where),
                    Level(row, u"levelAfter", where)};
            }
        }
        return sheet;
    }

private:
    // Words to follow "is not" in Get's message. Null is listed only to complete the switch: no
    // call asks Get for that kind.
    static std::u16string KindName(Value::Kind kind)
    {
        switch (kind) {
        case Value::Kind::Bool:
            return u"true or false";
        case Value::Kind::Number:
            return u"a number";
        case Value::Kind::String:
            return u"a text";
        case Value::Kind::Array:
            return u"a list";
        case Value::Kind::Object:
            return u"an object";
        case Value::Kind::Null:
            break;
        }
        return u"null";
    }

    bool lenient_;
};

// The version of a sheet: a whole number from 1, saturating far above any real one.
std::uint64_t VersionOf(const Value& top)
{
    const Value* version = top.Find(u"version");
    // IsDigits on the text as written also refuses `1.0`, `1e3` and `-1`, and the test of the
    // first digit refuses `0` and `01`.
    if (!version || version->kind != Value::Kind::Number || !IsDigits(version->text) ||
        version->text[0] == u'0')
        throw Damage{u"its version is not a whole number from 1"};
    return XPCellRules::Peek(version->text).value_or(0);
}

std::u16string Sentence(std::u16string_view why)
{
    return u"This party sheet can't be read: " + std::u16string(why) + u".";
}

} // namespace

// Gives none, rather than a text ReadSheet would refuse, where the sheet breaks a limit or the
// text grows too long.
std::optional<std::u16string> WriteSheet(const SheetFile& sheet)
{
    if (Broken(sheet))
        return std::nullopt;
    Writer w;
    // Must come first: Name looks at the last unit written. The order of the members is free, as
    // reading finds them by name.
    w.Raw(u"{");
    w.Member(u"format", formatName);
    w.Whole(u"version", static_cast<std::uint64_t>(SheetFormat::Version));
    w.Flag(u"oneLevelPerAward", sheet.oneLevel);
    w.Name(u"characters");
    w.Raw(u"[");
    for (std::size_t i = 0; i < sheet.characters.size(); ++i) {
        const SheetFileCharacter& c = sheet.characters[i];
        w.Raw(i == 0 ? u"\n  {" : u",\n  {");
        w.Member(u"name", c.name);
        w.Member(u"level", c.level);
        w.Member(u"xp", c.xp);
        w.Flag(u"present", c.present);
        w.Raw(u"}");
    }
    // The comma belongs to the next member. The line break after it keeps Name from adding a
    // second one.
    w.Raw(u"],\n");
    w.Name(u"groups");
    w.Raw(u"[");
    for (std::size_t i = 0; i < sheet.groups.size(); ++i) {
        const SheetFileGroup& g = sheet.groups[i];
        w.Raw(i == 0 ? u"\n  {" : u",\n  {");
        w.Member(u"count", g.count);
        w.Member(u"cr", g.challengeRating);
        // A view of the single unit inside the group, so no copy is made. It goes through String,
        // which escapes a quote or a backslash used as separator.
        w.Member(u"separator", std::u16string_view(&g.separator, 1));
        w.Raw(u"}");
    }
    w.Raw(u"],\n");
    w.Name(u"lastAward");
    if (sheet.lastAward)
        WriteRecord(w, *sheet.lastAward);
    else
        w.Raw(u"null");
    w.Raw(u"}\n");
    // The same bound as in ReadSheet, in UTF-16 units, and tested only now because escaping makes
    // a unit up to six long. As everything written is ASCII, this is also the size in bytes.
    if (w.out_.size() > SheetFormat::MaxText)
        return std::nullopt;
    // Moved explicitly, since a member of a local object would otherwise be copied.
    return std::move(w.out_);
}

SheetReading ReadSheet(std::u16string_view text)
{
    SheetReading reading;
    try {
        // Tested before anything is parsed, so an oversized text costs no work.
        if (text.size() > SheetFormat::MaxText)
            throw Damage{u"it is larger than any party sheet"};
        // A byte order mark, as some editors write at the start of a file, is no part of it.
        if (!text.empty() && text.front() == u'\ufeff')
            text.remove_prefix(1);
        const Value top = Parser(text).Document();
        if (top.kind != Value::Kind::Object)
            throw Damage{u"it is not a Wyrmtally party sheet"};
        const Value* format = top.Find(u"format");
        if (!format || format->kind != Value::Kind::String || format->text != formatName)
            throw Damage{u"it is not a Wyrmtally party sheet"};
        // Decided before Shape looks at the members, so a newer sheet isn't called damaged for
        // having unknown ones. An invalid version throws and does count as damage.
        if (VersionOf(top) > SheetFormat::Version) {
            reading.status = SheetReading::Status::Newer;
            reading.message = u"This party sheet was written by a newer version of Wyrmtally.";
            // Damage inside a newer sheet stops here: the status stays Newer and the sheet is
            // simply not given. The outer handler would report it as Damaged instead.
            try {
                SheetFile sheet = Shape(true).Sheet(top);
                if (!Broken(sheet))
                    reading.sheet = std::move(sheet);
            } catch (const Damage&) {
            }
            return reading;
        }
        // Every version up to the current one is read by the same strict rules, so a new required
        // member would make the older sheets fail here.
        SheetFile sheet = Shape(false).Sheet(top);
        if (const std::optional<std::u16string> broken = Broken(sheet))
            throw Damage{*broken};
        reading.status = SheetReading::Status::Ok;
        reading.sheet = std::move(sheet);
    } catch (const Damage& damage) {
        // Only Damage is caught, so running out of memory still reaches the caller. A damaged
        // reading has a message and no sheet.
        reading.status = SheetReading::Status::Damaged;
        reading.sheet.reset();
        reading.message = Sentence(damage.why);
    }
    return reading;
}
