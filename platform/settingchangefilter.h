#pragma once

#include <QAbstractNativeEventFilter>

// Windows announces a change of regional settings with WM_SETTINGCHANGE; Qt passes it on to
// no one. This filter turns it into the QEvent::LocaleChange that other platforms send.
class SettingChangeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};
