#pragma once

// Generate, the calculator's one command, apart from any toolkit: it reads the four fields,
// applies the award rule and writes the two panels, through a small interface each face
// implements on its own controls. Its order is the design's: the party level, then the
// challenge rating (a refused one raises EConvertError before either panel changes), the
// monster count for the total, which is shown at once, then the monster count again and the
// party size for the share. A whole-number read rewrites its field to "1" at the moment of the
// read where the text does not convert. An error raised part way (a party size of 0 raises
// "Division by zero" once the total is shown) propagates to the caller, after what was written
// before it.

#include "core/spineditrules.h"

#include <string>
#include <string_view>

enum class Field { PartySize, PartyLevel, MonsterCount, ChallengeRating };
enum class Panel { TotalXP, ForEach };

// The window's three whole-number fields: 1 to 99, stepping by 1, typed into.
inline constexpr SpinEditRules WholeNumberField{1, 99};

// The controls Generate reads and writes.
class Fields {
public:
    virtual std::u16string Text(Field field) const = 0;
    virtual void SetText(Field field, std::u16string_view text) = 0;
    virtual void SetPanel(Panel panel, std::u16string_view caption) = 0;

protected:
    ~Fields() = default;
};

/// Runs Generate on `fields`, reading the challenge rating with `decimalSeparator`.
void Generate(Fields& fields, char16_t decimalSeparator);
