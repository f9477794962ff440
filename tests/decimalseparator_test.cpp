#include "conversions/decimalseparator.h"
#include "conversions/floatconversion.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Catches a setting that does not reach the conversion, or a re-read that keeps a stale value.
TEST(DecimalSeparatorSetting, ReachesConversionAndRereads)
{
    const QChar system = DecimalSeparator();
    SetDecimalSeparator(u',');
    EXPECT_EQ(StrToFloat("2,5"), Extended(2.5f));
    UseDecimalSymbol(QLocale::system().decimalPoint());
    EXPECT_EQ(DecimalSeparator(), system);
}

} // namespace
