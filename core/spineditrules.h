#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a whole-number field decides, apart from any toolkit: which typed characters it takes,
// what its text reads as, and what it writes when read, stepped or left. The field's only
// state is its text, so every call is given the text and hands back the texts it writes, in
// the order it writes them; the face (the desktop's TCSpinEdit, the web page) applies them.
class SpinEditRules {
public:
    constexpr SpinEditRules(int minValue, int maxValue, int increment = 1,
                            bool editorEnabled = true)
        : minValue_(minValue), maxValue_(maxValue), increment_(increment),
          editorEnabled_(editorEnabled)
    {
    }

    constexpr int MinValue() const { return minValue_; }
    constexpr void SetMinValue(int value) { minValue_ = value; }
    constexpr int MaxValue() const { return maxValue_; }
    constexpr void SetMaxValue(int value) { maxValue_ = value; }
    constexpr int Increment() const { return increment_; }
    constexpr void SetIncrement(int increment) { increment_ = increment; }
    constexpr bool EditorEnabled() const { return editorEnabled_; }
    constexpr void SetEditorEnabled(bool enabled) { editorEnabled_ = enabled; }

    /// Whether a typed character is taken: digits, "+", "-", the decimal separator and the
    /// control characters but Enter (CR, LF); with the editor disabled only the control ones.
    bool IsValidChar(char16_t c, char16_t decimalSeparator) const;
    bool IsValidText(std::u16string_view text, char16_t decimalSeparator) const;

    struct Kept {
        std::u16string text; // the typed text without the characters refused
        bool refused;        // whether any was refused
    };
    /// Typed text, as from an input method, through the key filter.
    Kept Keep(std::u16string_view typed, char16_t decimalSeparator) const;

    struct Read {
        int value;
        std::vector<std::u16string> writes; // "MinValue" where the text does not convert
    };
    /// Reading Value: the text's value, not clamped; text that does not convert reads as
    /// MinValue and is rewritten to it.
    Read Value(std::u16string_view text) const;
    /// The same value without the rewrite.
    int PeekValue(std::u16string_view text) const;
    /// `value` within MinValue..MaxValue, or unchanged when the two are equal (no range); in
    /// any case within int.
    int CheckValue(long long value) const;
    /// The text writing Value writes: CheckValue's, in decimal.
    std::u16string ValueText(long long value) const;

    /// A step by `delta` increments' worth (+1 up, -1 down): the read's rewrite if any, then
    /// the new value.
    std::vector<std::u16string> Step(std::u16string_view text, int delta) const;
    /// Leaving the field: the read's rewrite if any, then the clamped value where the value
    /// is outside the range; nothing when the text stays.
    std::vector<std::u16string> Exited(std::u16string_view text) const;
    /// An edit from outside (a drop, an assistive tool, autofill): a field the user is not in
    /// is never left, so it clamps at once as leaving would; the focused one keeps the text.
    std::vector<std::u16string> EditedFromOutside(std::u16string_view text, bool focused) const;

private:
    int minValue_;
    int maxValue_;
    int increment_;
    bool editorEnabled_;
};
