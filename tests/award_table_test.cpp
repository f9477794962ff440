// The award rule and the CR parse against the table that tests/award_oracle.py computes with
// exact fractions: typical CRs at every level, the L - c = 3 and c - L = 3 boundaries, CRs just
// either side of k/300, texts that round twice, awards next to an integer or the overflow limit.
#include "conversions/floatconversion.h"
#include "number/single.h"
#include "rules/award.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Row {
    int line;
    int level;
    std::string text;
    std::uint32_t bits;
    std::string award; // a number, "overflow" or "domain"
};

std::vector<Row> LoadRows()
{
    std::ifstream in(AWARD_CASES);
    std::vector<Row> rows;
    std::string line;
    std::getline(in, line); // the header
    for (int number = 2; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string level, text, bits, award;
        std::getline(fields, level, ',');
        std::getline(fields, text, ',');
        std::getline(fields, bits, ',');
        std::getline(fields, award);
        rows.push_back({number, std::stoi(level), text,
                        static_cast<std::uint32_t>(std::stoul(bits, nullptr, 16)), award});
    }
    return rows;
}

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = LoadRows();
    return rows;
}

std::string Award(int level, float cr)
{
    try {
        return std::to_string(MonsterAward(level, cr));
    } catch (const std::overflow_error&) {
        return "overflow";
    } catch (const std::domain_error&) {
        return "domain";
    }
}

// Catches any departure from the exact model: a wrong boundary comparison, arithmetic in too
// low a precision, rounding instead of truncating, a missed overflow.
TEST(AwardTable, MatchesTheModel)
{
    ASSERT_FALSE(Rows().empty()) << "cannot read " << AWARD_CASES;
    for (const Row& row : Rows()) {
        const std::string got = Award(row.level, std::bit_cast<float>(row.bits));
        if (got != row.award) {
            ADD_FAILURE() << "line " << row.line << ": level " << row.level << ", CR " << row.text
                          << ": expected " << row.award << ", got " << got;
        }
    }
}

// Catches a parse that rounds the text straight to single, or through double, instead of
// through extended: the texts next to a midpoint between two singles come out differently.
TEST(AwardTable, TextsReadAsTheTableSays)
{
    ASSERT_FALSE(Rows().empty()) << "cannot read " << AWARD_CASES;
    for (const Row& row : Rows()) {
        std::uint32_t got = 0;
        try {
            got = std::bit_cast<std::uint32_t>(
                RoundToSingle(StrToFloat(std::u16string(row.text.begin(), row.text.end()), u'.')));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "line " << row.line << ": CR " << row.text << " refused: " << e.what();
            continue;
        }
        if (got != row.bits) {
            ADD_FAILURE() << "line " << row.line << ": CR " << row.text << ": expected bits "
                          << std::hex << row.bits << ", got " << got << std::dec;
        }
    }
}

} // namespace
