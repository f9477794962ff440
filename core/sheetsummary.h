#pragma once

// The party sheet as plain text for a group's chat (Copy): the encounter, one line per
// character, the total. The same words on every face.
//
//   Encounter: 4 at CR 0,33, 1 at CR 2
//   Aria, level 5: share 259, new total 10259
//   Character 2, level 1: share 300, new total 1299, reaches level 2
//   Bram, level 5: absent
//   Cato, level 1: The encounter's total XP is out of range: ... does not fit a whole number.
//   Total awarded: 559

#include "core/sheetformat.h"

#include <string>

/// The summary of `sheet` as it evaluates now, each CR read with its own separator; lines end
/// in "\n". A CR text (its spaces trimmed) and a failing share's message are shown without
/// control characters and lone surrogates, and cut after 100 characters ("…"), so a pasted
/// text of millions of digits stays out of the chat.
std::u16string SheetSummary(const SheetFile& sheet);
