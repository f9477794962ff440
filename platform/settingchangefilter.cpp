#include "platform/settingchangefilter.h"

#include <QCoreApplication>
#include <QEvent>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>

namespace {

// "intl" names the regional settings; a change announced without a name may be any of them.
bool NamesRegionalSettings(LPARAM area)
{
    return area == 0 || std::wcscmp(reinterpret_cast<const wchar_t*>(area), L"intl") == 0;
}

} // namespace

bool SettingChangeFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "windows_generic_MSG")
        return false;
    const MSG* msg = static_cast<const MSG*>(message);
    // A broadcast reaches every top-level window; posted events of one type are not merged,
    // but reading the setting twice is harmless.
    if (msg->message == WM_SETTINGCHANGE && NamesRegionalSettings(msg->lParam))
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::LocaleChange));
    return false;
}
