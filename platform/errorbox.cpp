#include "platform/errorbox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#ifdef Q_OS_WIN
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

void ShowQtBox(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText); // a typed "<b>" must show as typed
    box.exec();
}

#ifdef Q_OS_WIN
// Other platform plugins (the headless one of the tests) have no native windows to own it.
bool NativeWindows()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

void ShowNativeBox(QWidget* owner, const QString& caption, const QString& text)
{
    // With no owner the task-modal box still disables every window of this thread.
    HWND ownerWindow = owner ? reinterpret_cast<HWND>(owner->window()->winId()) : nullptr;
    const UINT style = MB_OK | MB_ICONERROR | (ownerWindow ? MB_APPLMODAL : MB_TASKMODAL);
    MessageBoxW(ownerWindow, reinterpret_cast<LPCWSTR>(text.utf16()),
                reinterpret_cast<LPCWSTR>(caption.utf16()), style);
}
#endif

} // namespace

void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text)
{
#ifdef Q_OS_WIN
    if (NativeWindows())
        return ShowNativeBox(owner, caption, text);
#endif
    ShowQtBox(owner, caption, text);
}
