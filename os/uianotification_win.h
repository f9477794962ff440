#pragma once

#include <windows.h>

#include <uiautomationcore.h>

// The provider a window's UI Automation notifications are raised on: to a client it is the
// window's own element. Returned with one reference; null when this Windows lacks
// UiaHostProviderFromHwnd.
IRawElementProviderSimple* CreateWindowEventSource(HWND window);
