#pragma once

// What the Windows-side tests read of a window, shared by the probe and the widget tests.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

inline std::wstring WindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The icon a dialog shows, or none: that of its one static control of the icon kind (its
// number differs between Windows and Wine).
inline HICON DialogIcon(HWND dialog)
{
    HICON icon = nullptr;
    EnumChildWindows(
        dialog,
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
