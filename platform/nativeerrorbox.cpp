#include "platform/nativeerrorbox.h"

#ifdef Q_OS_WIN
#include <QGuiApplication>
#include <QWidget>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// Well inside what the system's box lays out on the smallest screen, and no word so long that
// its line would be cut.
constexpr qsizetype longestText = 500;
constexpr qsizetype longestWord = 60;

bool FitsTheSystemBox(const QString& text)
{
    if (text.size() > longestText)
        return false;
    qsizetype word = 0;
    for (const QChar c : text) {
        word = c.isSpace() ? 0 : word + 1;
        if (word > longestWord)
            return false;
    }
    return true;
}

} // namespace

bool ShowNativeErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
    // The headless platform of the tests has no native windows to own it.
    if (QGuiApplication::platformName() != QLatin1String("windows") || !FitsTheSystemBox(text))
        return false;
    HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const UINT style = MB_OK | MB_ICONERROR | (ownerWindow ? MB_APPLMODAL : MB_TASKMODAL);
    MessageBoxW(ownerWindow, reinterpret_cast<LPCWSTR>(text.utf16()),
                reinterpret_cast<LPCWSTR>(caption.utf16()), style);
    return true;
}

#else

bool ShowNativeErrorBox(QWidget*, const QString&, const QString&)
{
    return false;
}

#endif
