/*
 * Runs the calculation against the Fields interface, with Value as the one path for whole-number
 * reads. The total is written before the party size is read, so a failure in the share leaves it
 * showing.
 */
#include "core/generate.h"

#include "conversions/floatconversion.h"
#include "conversions/intconversion.h"
#include "number/single.h"
#include "rules/award.h"

namespace {

int Value(Fields& fields, Field field)
{
    const SpinEditRules::Read read = WholeNumberField.Value(fields.Text(field));
    // Corrections go back to the field before the value is used, so the second read of the monster
    // count sees them.
    for (const std::u16string& text : read.writes)
        fields.SetText(field, text);
    return read.value;
}

} // namespace

void Generate(Fields& fields, char16_t decimalSeparator)
{
    const int level = Value(fields, Field::PartyLevel);
    const float challengeRating =
        RoundToSingle(StrToFloat(fields.Text(Field::ChallengeRating), decimalSeparator));
    const int award = MonsterAward(level, challengeRating);
    fields.SetPanel(Panel::TotalXP, IntToStr(TotalXP(award, Value(fields, Field::MonsterCount))));
    const int monsters = Value(fields, Field::MonsterCount);
    const int partySize = Value(fields, Field::PartySize);
    fields.SetPanel(Panel::ForEach, IntToStr(EachXP(award, monsters, partySize)));
}
