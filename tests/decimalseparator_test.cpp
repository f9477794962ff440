#include "controls/decimalseparator.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Catches a setting that does not stick, an empty symbol that gives no point, or a re-read
// that keeps a stale value.
TEST(DecimalSeparatorSetting, TakesTheSymbolAndRereads)
{
    const QChar system = DecimalSeparator();
    SetDecimalSeparator(u',');
    EXPECT_EQ(DecimalSeparator(), u',');
    UseDecimalSymbol(QString());
    EXPECT_EQ(DecimalSeparator(), u'.');
    UseDecimalSymbol(QStringLiteral(",;"));
    EXPECT_EQ(DecimalSeparator(), u',');
    UseDecimalSymbol(QLocale::system().decimalPoint());
    EXPECT_EQ(DecimalSeparator(), system);
}

} // namespace
