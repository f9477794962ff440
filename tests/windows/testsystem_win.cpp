#include "testsystem.h"

#include "os/nativewindows_win.h"

#include <QImage>
#include <QTest>

#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

QString WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(window, text.data(), length + 1);
    return QString::fromWCharArray(text.c_str(), length);
}

// The message box this thread shows, if any: a dialog of the system's class.
HWND OpenMessageBox()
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
HICON BoxIcon(HWND box)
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

} // namespace

// Its text is control 0xFFFF.
bool AnswerSystemBox(SeenBox& seen)
{
    if (!NativeWindows())
        return false; // our own box is the only one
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

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
