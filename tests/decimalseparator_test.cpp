#include "platform/decimalseparator.h"
#include "platform/exceptions.h"
#include "platform/floatconversion.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// Run under a comma locale: catches a separator that ignores the user's locale.
TEST(SystemLocale, CommaLocaleReadsComma)
{
    if (qgetenv("LC_ALL") != "de_DE.UTF-8")
        GTEST_SKIP() << "needs LC_ALL=de_DE.UTF-8";
    EXPECT_EQ(DecimalSeparator(), u',');
    EXPECT_EQ(StrToFloat("0,5"), 0.5L);
    EXPECT_THROW(StrToFloat("0.5"), EConvertError);
}

// Catches a setting that does not reach the conversion, or a re-read that keeps a stale value.
TEST(DecimalSeparatorSetting, ReachesConversionAndRereads)
{
    const QChar system = DecimalSeparator();
    SetDecimalSeparator(u',');
    EXPECT_EQ(StrToFloat("2,5"), 2.5L);
    ReadDecimalSeparator();
    EXPECT_EQ(DecimalSeparator(), system);
}

} // namespace
