#pragma once

// Shared by the widget tests: what a person sees of the error box, read from the real box:
// ours, or the system's message box where the windows are native Windows windows.

#include "platform/errorbox.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

#ifdef Q_OS_WIN
#include <QGuiApplication>
#include <QImage>

#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

struct SeenBox {
    int count = 0;
    QString title;
    QString text;  // the whole message, as Ctrl+C copies it
    QString shown; // the text on the screen
    QRect frame;
};

#ifdef Q_OS_WIN
inline QString WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    return QString::fromWCharArray(text.c_str(), length);
}

// The message box this thread shows, if any: a dialog of the system's class.
inline HWND OpenMessageBox()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(window, name, 16);
            if (IsWindowVisible(window) && std::wstring_view(name) == L"#32770") {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The icon a message box shows: that of its one static control of the icon kind (its number
// differs between Windows and Wine).
inline HICON BoxIcon(HWND box)
{
    HICON icon = nullptr;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM out) -> BOOL {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
                return TRUE;
            *reinterpret_cast<HICON*>(out) =
                reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&icon));
    return icon;
}

// Reads the system's message box (its text is control 0xFFFF; its icon must be the system's
// stop icon) and presses its one button, as a click on it would tell the box.
inline bool AnswerNativeBox(SeenBox& seen)
{
    HWND box = OpenMessageBox();
    if (!box)
        return false;
    ++seen.count;
    seen.title = WindowText(box);
    seen.text = seen.shown = WindowText(GetDlgItem(box, 0xFFFF));
    RECT frame{};
    GetWindowRect(box, &frame);
    seen.frame = QRect(QPoint(frame.left, frame.top), QPoint(frame.right - 1, frame.bottom - 1));
    const HICON icon = BoxIcon(box);
    const QImage stop = QImage::fromHICON(LoadIconW(nullptr, IDI_ERROR));
    QTest::qVerify(icon && QImage::fromHICON(icon) == stop, "the box shows the stop icon", "",
                   __FILE__, __LINE__);
    HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return true;
}
#endif

// Runs `action`, answering every error box it opens by clicking OK with the mouse.
inline SeenBox AnswerBoxes(const std::function<void()>& action)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
#ifdef Q_OS_WIN
        if (QGuiApplication::platformName() == QLatin1String("windows") && AnswerNativeBox(seen))
            return;
#endif
        auto* box = qobject_cast<ErrorBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen.count;
        seen.title = box->windowTitle();
        seen.text = box->Message();
        seen.shown = box->ShownText();
        seen.frame = box->frameGeometry();
        QTest::mouseClick(box->OkButton(), Qt::LeftButton);
    });
    poll.start();
    action();
    QTest::qWait(30); // a box opened by a queued event would show now
    return seen;
}
