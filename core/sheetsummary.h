#pragma once

// The party sheet as plain text for a group's chat (Copy): the encounter, one line per
// character, the total. The same words on every face.
//
//   Encounter: 4 monsters of CR 0,33, 1 monster of CR 2
//   Aria, level 5: 259 XP, 10259 in all
//   Character 2, level 1: 300 XP, 1299 in all, reaches level 2
//   Bram, level 5: absent
//   Total awarded: 559 XP

#include "core/sheetformat.h"

#include <string>

/// The summary of `sheet` as it evaluates now, each CR read with its own separator; lines end
/// in "\n". A CR text is shown without control characters and lone surrogates and cut after
/// 40 units ("…"); a failing share shows its range error's message, or which group's CR was
/// refused.
std::u16string SheetSummary(const SheetFile& sheet);
