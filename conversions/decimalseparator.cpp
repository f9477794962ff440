#include "conversions/decimalseparator.h"

#include <QLocale>
#include <QString>

namespace {

QChar SystemSeparator()
{
    const QString symbol = QLocale::system().decimalPoint();
    return symbol.isEmpty() ? QChar(u'.') : symbol.front();
}

QChar& Separator()
{
    static QChar separator = SystemSeparator();
    return separator;
}

} // namespace

QChar DecimalSeparator()
{
    return Separator();
}

void ReadDecimalSeparator()
{
    Separator() = SystemSeparator();
}

void SetDecimalSeparator(QChar separator)
{
    Separator() = separator;
}
