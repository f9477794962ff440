#include "conversions/decimalseparator.h"

#include <QLocale>
#include <QString>

#ifdef Q_OS_WIN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The decimal symbol as the user's regional settings hold it. On Windows the settings' own
// value is read: GetLocaleInfo, behind QLocale, may keep what it read first (Wine's does),
// and a change must show while the program runs.
QString DecimalSymbol()
{
#ifdef Q_OS_WIN
    wchar_t symbol[16] = {};
    DWORD size = sizeof symbol;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", RRF_RT_REG_SZ,
                     nullptr, symbol, &size) == ERROR_SUCCESS)
        return QString::fromWCharArray(symbol);
#endif
    return QLocale::system().decimalPoint();
}

QChar SystemSeparator()
{
    const QString symbol = DecimalSymbol();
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
