#pragma once

// The party sheet as one versioned JSON text, the same for the page's storage, for files and
// for the desktop. Written by the core as pure ASCII: every unit outside printable ASCII is a
// \uXXXX escape, so any UTF-16 text (U+0000, a lone surrogate) comes back unit for unit.
//
//   {"format":"wyrmtally-party-sheet","version":1,"oneLevelPerAward":true,
//    "characters":[{"name":"Aria","level":"5","xp":"10000","present":true}],
//    "groups":[{"count":"4","cr":"0,33","separator":","}],
//    "lastAward":null}
//
// lastAward is null or {"characters":[null | {"xpBefore":"","xpAfter":"10375","added":"375",
// "levelBefore":5,"levelAfter":5}]}. Each group keeps the separator its CR text was typed
// with, and is read with it, so a sheet typed with "0,5" opens where the separator is ".".
//
// Reading is strict: anything but this shape (a member missing, unknown or twice, a wrong
// type, a text past its limit, more than 99 rows, bad JSON) is damaged and gives a plain
// message. A version above ours is "newer": what this version knows of it is read where it
// can be, for a face to show read-only and never write back.

#include "core/sheet.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SheetFileCharacter {
    std::u16string name;  // NameCellRules
    std::u16string level; // the level cell's text
    std::u16string xp;    // "" or digits
    bool present = true;
};

struct SheetFileGroup {
    std::u16string count;
    std::u16string challengeRating; // as typed
    char16_t separator = u'.';      // the decimal separator it was typed with
};

struct SheetFile {
    std::vector<SheetFileCharacter> characters;
    std::vector<SheetFileGroup> groups;
    bool oneLevel = true;                 // the one-level-per-award rule
    std::optional<AwardRecord> lastAward; // what Undo takes back
};

struct SheetFormat {
    static constexpr int Version = 1;
    static constexpr std::size_t MaxRows = 99;          // characters, groups, record entries
    static constexpr std::size_t MaxCellText = 4194304; // 2^22 units: a 4·10^6-digit CR fits
    static constexpr std::size_t MaxText = 33554432;    // the whole JSON, in units
};

/// The sheet as JSON, or none where it breaks the format's limits (what ReadSheet would call
/// damaged), so whatever is written reads back the same.
std::optional<std::u16string> WriteSheet(const SheetFile& sheet);

struct SheetReading {
    enum class Status { Ok, Damaged, Newer };
    Status status = Status::Damaged;
    std::optional<SheetFile> sheet; // Ok: the sheet; Newer: what could be read of it, if any
    std::u16string message;         // Damaged or Newer: a plain sentence saying why
};

/// Reads a sheet written by WriteSheet (or by a later version).
SheetReading ReadSheet(std::u16string_view text);
