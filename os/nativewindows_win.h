#pragma once

#include <QGuiApplication>
#include <QString>

// Whether the windows are native Windows windows. The headless platform of the tests under
// Wine has none: no taskbar, no frames of the system's, no boxes of its own to own.
inline bool NativeWindows()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}
