/*
 * Finds the message box the calling thread is showing, copies its caption, text and frame into a
 * SeenBox, checks its icon, then presses a button in it. Everything is read before the press,
 * since the box may be gone afterwards. The remaining functions give tests facts about the
 * platform.
 */
#include "testsystem.h"

#include "os/nativewindows_win.h"
#include "windows/win32window.h"

#include <QImage>
#include <QTest>

#include <string_view>

namespace {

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
    seen.title = QString::fromStdWString(WindowText(box));
    seen.text = seen.shown = QString::fromStdWString(WindowText(GetDlgItem(box, 0xFFFF)));
    RECT frame{};
    GetWindowRect(box, &frame);
    // RECT's right and bottom lie just outside the window, while QRect's corner is inside it: left
    // 100 and right 300 become 100 to 299, width 200.
    seen.frame = QRect(QPoint(frame.left, frame.top), QPoint(frame.right - 1, frame.bottom - 1));
    const HICON icon = DialogIcon(box);
    const QImage stop = QImage::fromHICON(LoadIconW(nullptr, IDI_ERROR));
    // A mismatch is recorded without leaving the function, so the box still gets its answer.
    QTest::qVerify(icon && QImage::fromHICON(icon) == stop, "the box shows the stop icon", "",
                   __FILE__, __LINE__);
    HWND button = FindWindowExW(box, nullptr, L"Button", nullptr);
    // Sends the box the notification a clicked button sends its parent, with no mouse input or
    // focus needed.
    SendMessageW(box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
    return true;
}

bool UnderWine()
{
    // Wine's ntdll exports this function; Windows' own does not.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

QString DesignedStyle()
{
    return NativeWindows() ? QStringLiteral("windowsvista") : QString();
}

void ChooseDefaultPlatform()
{
    // Windows' own platform is Qt's default here.
}
