// The Windows side of the app-level test under Wine: reads what the system knows of the
// program's windows, which X cannot tell (maximised, minimised, active, a message box's
// text), and announces a change of regional settings as Control Panel does.
//
//   probe window CAPTION     the visible top-level windows so captioned, one line each
//   probe foreground         the caption of the active window
//   probe close CAPTION      asks each such window to close, as its close button does; then
//                            waits for each one's process and prints its exit code, a line each
//   probe minimize CAPTION   asks each such window to minimise, as its minimise button does
//   probe restore CAPTION    asks each such window to restore, as its taskbar button does
//   probe activate CAPTION   brings the unowned window so captioned to the front, as the
//                            task switcher (Alt+Tab) does with the windows it lists
//   probe settingchange      broadcasts WM_SETTINGCHANGE for the regional settings
//   probe running NAME       whether a process of that executable name runs
//   probe launch N PROGRAM   runs PROGRAM with show command N, waits for it and returns its
//                            exit code (Wine's start /min asks for 2, not 7)
//   probe texts PREFIX       each visible top-level window whose caption starts with PREFIX:
//                            its caption in brackets, then each child's class and text
//   probe fonts              the font families the system offers, one a line
//
// Exit code 0 when it found or did what it was asked, 1 when not, 2 on a usage error; launch
// returns the program's own exit code.

#include "win32window.h"

#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::wstring ClassName(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

std::vector<HWND> WindowsCaptioned(const wchar_t* caption)
{
    struct Search {
        const wchar_t* caption;
        std::vector<HWND> found;
    } search{caption, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && WindowText(window) == search->caption)
                search->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

unsigned long long Number(HWND window)
{
    return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window));
}

// A message box keeps its text in the static control 0xFFFF.
void PrintWindow(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    RECT frame{};
    GetWindowRect(window, &frame);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::wstring message;
    if (HWND text = GetDlgItem(window, 0xFFFF))
        message = WindowText(text);
    const bool appWindow = (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW) != 0;
    std::wprintf(L"class=%ls handle=%llx owner=%llx appwindow=%d maximized=%d minimized=%d "
                 L"active=%d enabled=%d client=%ld,%ld,%ld,%ld frame=%ld,%ld,%ld,%ld icon=%d "
                 L"text=%ls\n",
                 ClassName(window).c_str(), Number(window), Number(GetWindow(window, GW_OWNER)),
                 appWindow ? 1 : 0, IsZoomed(window) ? 1 : 0, IsIconic(window) ? 1 : 0,
                 GetForegroundWindow() == window ? 1 : 0, IsWindowEnabled(window) ? 1 : 0, origin.x,
                 origin.y, client.right, client.bottom, frame.left, frame.top,
                 frame.right - frame.left, frame.bottom - frame.top, DialogIcon(window) ? 1 : 0,
                 message.c_str());
}

int Window(const wchar_t* caption)
{
    const std::vector<HWND> found = WindowsCaptioned(caption);
    for (HWND window : found)
        PrintWindow(window);
    return found.empty() ? 1 : 0;
}

int Foreground()
{
    const HWND window = GetForegroundWindow();
    if (!window)
        return 1;
    std::wprintf(L"%ls\n", WindowText(window).c_str());
    return 0;
}

int Close(const wchar_t* caption)
{
    const std::vector<HWND> found = WindowsCaptioned(caption);
    // The processes are opened before the windows are asked to close, so that none can end
    // unseen; the exit code is read from each program's own process, which is no child of
    // ours nor, for a program started through a shortcut, of whatever started it.
    std::vector<HANDLE> processes;
    for (HWND window : found) {
        DWORD id = 0;
        GetWindowThreadProcessId(window, &id);
        processes.push_back(
            OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    }
    for (HWND window : found)
        PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    for (HANDLE process : processes) {
        DWORD code = 0;
        if (!process)
            std::wprintf(L"exit=unknown\n");
        else if (WaitForSingleObject(process, 15000) != WAIT_OBJECT_0 ||
                 !GetExitCodeProcess(process, &code))
            std::wprintf(L"exit=running\n");
        else
            std::wprintf(L"exit=%lu\n", code);
        if (process)
            CloseHandle(process);
    }
    return found.empty() ? 1 : 0;
}

// What a window's title-bar buttons, the taskbar button or the task switcher ask of it.
int SystemCommand(const wchar_t* command, const wchar_t* caption)
{
    const std::wstring name = command;
    const WPARAM code = name == L"minimize" ? SC_MINIMIZE : name == L"restore" ? SC_RESTORE : 0;
    if (!code)
        return 2;
    const std::vector<HWND> found = WindowsCaptioned(caption);
    for (HWND window : found)
        PostMessageW(window, WM_SYSCOMMAND, code, 0);
    return found.empty() ? 1 : 0;
}

int Activate(const wchar_t* caption)
{
    for (HWND window : WindowsCaptioned(caption))
        if (!GetWindow(window, GW_OWNER))
            return SetForegroundWindow(window) ? 0 : 1;
    return 1;
}

int SettingChange()
{
    DWORD_PTR ignored = 0;
    const LRESULT sent =
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"),
                            SMTO_ABORTIFHUNG, 5000, &ignored);
    return sent ? 0 : 1;
}

int Running(const wchar_t* name)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 2;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry))
        found = _wcsicmp(entry.szExeFile, name) == 0;
    CloseHandle(snapshot);
    return found ? 0 : 1;
}

int Launch(const wchar_t* showCommand, wchar_t* program)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(std::wcstoul(showCommand, nullptr, 10));
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int Texts(const wchar_t* prefix)
{
    struct Search {
        std::wstring prefix;
        std::vector<HWND> found;
    } search{prefix, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && WindowText(window).rfind(search->prefix, 0) == 0)
                search->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) {
        std::wprintf(L"[%ls]\n", WindowText(window).c_str());
        EnumChildWindows(
            window,
            [](HWND child, LPARAM) -> BOOL {
                // Asked of the control itself: GetWindowText reads only the caption Windows
                // keeps for another process's window, which a rich edit leaves empty. Long
                // texts, such as a licence, are read whole.
                DWORD_PTR length = 0;
                SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
                std::wstring text(length + 1, L'\0');
                DWORD_PTR copied = 0;
                SendMessageTimeoutW(child, WM_GETTEXT, length + 1,
                                    reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, 2000,
                                    &copied);
                text.resize(copied);
                for (wchar_t& c : text)
                    if (c == L'\r' || c == L'\n')
                        c = L' ';
                std::wprintf(L"%ls %ls\n", ClassName(child).c_str(), text.c_str());
                return TRUE;
            },
            0);
    }
    return search.found.empty() ? 1 : 0;
}

int Fonts()
{
    const HDC screen = GetDC(nullptr);
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(
        screen, &wanted,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM) -> int {
            std::wprintf(L"%ls\n", font->lfFaceName);
            return 1;
        },
        0, 0);
    ReleaseDC(nullptr, screen);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t* argv[])
{
    // Rectangles in the screen's own pixels, as X has them; Wine 10, as Windows, scales them
    // for a program that does not say it knows the resolution (Wine 8 did not).
    SetProcessDPIAware();
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"window" && argc == 3)
        return Window(argv[2]);
    if (command == L"foreground" && argc == 2)
        return Foreground();
    if (command == L"close" && argc == 3)
        return Close(argv[2]);
    if ((command == L"minimize" || command == L"restore") && argc == 3)
        return SystemCommand(argv[1], argv[2]);
    if (command == L"activate" && argc == 3)
        return Activate(argv[2]);
    if (command == L"settingchange" && argc == 2)
        return SettingChange();
    if (command == L"running" && argc == 3)
        return Running(argv[2]);
    if (command == L"launch" && argc == 4)
        return Launch(argv[2], argv[3]);
    if (command == L"texts" && argc == 3)
        return Texts(argv[2]);
    if (command == L"fonts" && argc == 2)
        return Fonts();
    std::fwprintf(
        stderr,
        L"usage: probe window|foreground|close|minimize|restore|activate|settingchange|running|"
        L"launch|texts|fonts ...\n");
    return 2;
}
