/*
 * Holds one separator character for the whole process, read and replaced through a single shared
 * reference.
 */
#include "controls/decimalseparator.h"

#include <QLocale>

namespace {

QChar SeparatorOf(const QString& symbol)
{
    return symbol.isEmpty() ? QChar(u'.') : symbol.front();
}

QChar& Separator()
{
    // The locale is read on first use, even when that use is a setter, which then overwrites it.
    static QChar separator = SeparatorOf(QLocale::system().decimalPoint());
    return separator;
}

} // namespace

QChar DecimalSeparator()
{
    return Separator();
}

void UseDecimalSymbol(const QString& symbol)
{
    Separator() = SeparatorOf(symbol);
}

void SetDecimalSeparator(QChar separator)
{
    Separator() = separator;
}
