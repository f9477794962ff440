#include "os/system.h"

#include "os/nativewindows_win.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QWidget>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>

namespace {

// "intl" names the regional settings; a change announced without a name may be any of them.
bool NamesRegionalSettings(LPARAM area)
{
    return area == 0 || std::wcscmp(reinterpret_cast<const wchar_t*>(area), L"intl") == 0;
}

class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        // A broadcast reaches every top-level window; posted events of one type are not
        // merged, but reading the setting twice is harmless.
        if (msg->message == WM_SETTINGCHANGE && NamesRegionalSettings(msg->lParam))
            QCoreApplication::postEvent(QCoreApplication::instance(),
                                        new QEvent(QEvent::LocaleChange));
        return false;
    }
};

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

namespace System {

// Set before the first window shows, so that Qt shows a minimised application with
// SW_SHOWMINNOACTIVE and the window that was active stays active.
Qt::WindowStates StartUpWindowState()
{
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if (info.dwFlags & STARTF_USESHOWWINDOW) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return Qt::WindowMaximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return Qt::WindowMinimized;
    }
    return Qt::WindowNoState;
}

// By name, from the style plugin that ships beside the program; without it Qt's own choice
// stays. The headless platform of the tests keeps its own style.
void UseDesignedStyle()
{
    if (NativeWindows())
        QApplication::setStyle(QStringLiteral("windowsvista"));
}

bool SystemFaceMayBeMissing()
{
    return NativeWindows();
}

QString DecimalSymbol()
{
    wchar_t symbol[16] = {};
    DWORD size = sizeof symbol;
    if (RegGetValueW(HKEY_CURRENT_USER, L"Control Panel\\International", L"sDecimal", RRF_RT_REG_SZ,
                     nullptr, symbol, &size) == ERROR_SUCCESS)
        return QString::fromWCharArray(symbol);
    return QLocale::system().decimalPoint();
}

void WatchSettingChanges()
{
    static SettingChangeFilter settingChanges;
    QCoreApplication::instance()->installNativeEventFilter(&settingChanges);
}

// The big icon, which the task switcher shows, is the program's own, MAINICON, as on the
// application's window with the taskbar button.
void SetTaskbarIcon(QWidget* window)
{
    if (!NativeWindows())
        return;
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON"))
        SendMessageW(reinterpret_cast<HWND>(window->winId()), WM_SETICON, ICON_BIG,
                     reinterpret_cast<LPARAM>(icon));
}

bool PlacesWindows()
{
    return false;
}

std::optional<QMargins> FrameMargins(QWidget* window)
{
    if (!NativeWindows())
        return std::nullopt;
    const auto handle = reinterpret_cast<HWND>(window->winId());
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    if (!GetWindowRect(handle, &outer) || !GetClientRect(handle, &client) ||
        !ClientToScreen(handle, &origin))
        return std::nullopt;
    return QMargins(origin.x - outer.left, origin.y - outer.top,
                    outer.right - origin.x - client.right, outer.bottom - origin.y - client.bottom);
}

bool ShowErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
    if (!NativeWindows() || !FitsTheSystemBox(text))
        return false;
    HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const UINT style = MB_OK | MB_ICONERROR | (ownerWindow ? MB_APPLMODAL : MB_TASKMODAL);
    MessageBoxW(ownerWindow, reinterpret_cast<LPCWSTR>(text.utf16()),
                reinterpret_cast<LPCWSTR>(caption.utf16()), style);
    return true;
}

bool ReviewsByPlace()
{
    return false;
}

bool AccessibilityCarriesAnyText()
{
    return true;
}

std::vector<AnsweringDisplay> AnsweringDisplays()
{
    return {};
}

} // namespace System
