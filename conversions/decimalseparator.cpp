/*
 * Keeps one separator for the program in a function-local static, filled from the system locale on
 * first use; readers copy it, writers replace it through the same reference.
 */
#include "conversions/decimalseparator.h"

#include <QLocale>

namespace {

QChar SeparatorOf(const QString& symbol)
{
    return symbol.isEmpty() ? QChar(u'.') : symbol.front();
}

QChar& Separator()
{
    static QChar separator = SeparatorOf(QLocale::system().decimalPoint());
    return separator;
}

} // namespace

QChar DecimalSeparator()
{
    return Separator();
}

void ReadDecimalSeparator()
{
    ReadDecimalSeparator(QLocale::system().decimalPoint());
}

void ReadDecimalSeparator(const QString& symbol)
{
    Separator() = SeparatorOf(symbol);
}

void SetDecimalSeparator(QChar separator)
{
    Separator() = separator;
}
