#include "os/system.h"

#include "os/nativewindows_win.h"
#include "os/uianotification_win.h"

#include <QString>
#include <QWidget>
#include <QWindow>

#include <oleauto.h>

#include <atomic>
#include <new>

namespace {

// The notification event came with Windows 10 1709 and MinGW's headers lack it (their flat API
// header does not compile as C++ either); the values are the system's.
constexpr int kNotificationKindActionCompleted = 2;
constexpr int kNotificationProcessingImportantMostRecent = 1;
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

using RaiseNotificationEvent = HRESULT(WINAPI*)(IRawElementProviderSimple* provider, int kind,
                                                int processing, BSTR display, BSTR activity);
using HostProviderFromHwnd = HRESULT(WINAPI*)(HWND window, IRawElementProviderSimple** provider);

struct Uia {
    RaiseNotificationEvent raiseNotificationEvent = nullptr;
    HostProviderFromHwnd hostProviderFromHwnd = nullptr;
};

// Looked up at run time, so that a Windows without the event starts and stays silent. The
// library stays loaded: providers handed to it may be called until the process ends.
Uia Resolve()
{
    Uia uia;
    HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!core)
        return uia;
    uia.raiseNotificationEvent = reinterpret_cast<RaiseNotificationEvent>(
        reinterpret_cast<void*>(GetProcAddress(core, "UiaRaiseNotificationEvent")));
    uia.hostProviderFromHwnd = reinterpret_cast<HostProviderFromHwnd>(
        reinterpret_cast<void*>(GetProcAddress(core, "UiaHostProviderFromHwnd")));
    return uia;
}

// The window as the source of an event: a server-side provider that answers no property
// itself and names the window as its host, so UI Automation fills it in from the window and
// gives it the window's runtime id: to a client it is the window element Qt serves. Its
// answers never change, so it may be called from any thread, as a provider without COM
// threading is.
class WindowEventSource final : public IRawElementProviderSimple {
public:
    WindowEventSource(HWND window, HostProviderFromHwnd host) : window_(window), host_(host) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple)) {
            *object = static_cast<IRawElementProviderSimple*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override
    {
        if (!options)
            return E_POINTER;
        *options = ProviderOptions_ServerSideProvider;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID, IUnknown** pattern) override
    {
        if (!pattern)
            return E_POINTER;
        *pattern = nullptr;
        return S_OK;
    }

    // Empty: the window's other providers answer.
    HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        VariantInit(value);
        return S_OK;
    }

    // Fails once the window is gone, which tells a late client that the element is too.
    HRESULT STDMETHODCALLTYPE
    get_HostRawElementProvider(IRawElementProviderSimple** provider) override
    {
        if (!provider)
            return E_POINTER;
        *provider = nullptr;
        if (!IsWindow(window_))
            return kElementNotAvailable;
        return host_(window_, provider);
    }

private:
    ~WindowEventSource() = default;

    const HWND window_;
    const HostProviderFromHwnd host_;
    std::atomic<ULONG> references_{1};
};

const Uia& Functions()
{
    static const Uia uia = Resolve();
    return uia;
}

} // namespace

IRawElementProviderSimple* CreateWindowEventSource(HWND window)
{
    if (!Functions().hostProviderFromHwnd)
        return nullptr;
    return new (std::nothrow) WindowEventSource(window, Functions().hostProviderFromHwnd);
}

namespace System {

void Announce(QWidget* window, const QString& message)
{
    // From Qt 6.8 on, Qt's own bridge raises the notification from the announcement.
    if (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))
        return;
    const Uia& uia = Functions();
    if (!uia.raiseNotificationEvent || !window || !NativeWindows())
        return;
    // Only a window that is already on the screen: asking for a handle would create one.
    const QWindow* native = window->window()->windowHandle();
    if (!native || !native->handle())
        return;
    IRawElementProviderSimple* source =
        CreateWindowEventSource(reinterpret_cast<HWND>(native->winId()));
    if (!source)
        return;
    BSTR display = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(message.utf16()),
                                     static_cast<UINT>(message.size()));
    // One activity for every result, so a screen reader may drop a result a newer one replaces.
    BSTR activity = SysAllocString(L"Wyrmtally.Results");
    if (display && activity)
        uia.raiseNotificationEvent(source, kNotificationKindActionCompleted,
                                   kNotificationProcessingImportantMostRecent, display, activity);
    SysFreeString(activity);
    SysFreeString(display);
    source->Release();
}

} // namespace System
