// The provider the window's notifications are raised on, as UI Automation's client side takes
// it: the same element as the window itself. Needs a UI Automation that builds elements from
// providers (Wine 10, Windows); the functions are looked up at run time.

#include "os/uianotification_win.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <oleauto.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

DECLARE_HANDLE(HUIANODE);

constexpr PROPERTYID kControlType = 30003;
constexpr PROPERTYID kName = 30005;
constexpr PROPERTYID kNativeWindowHandle = 30020;
constexpr HRESULT kElementNotAvailable = static_cast<HRESULT>(0x80040201);

struct Uia {
    HRESULT(WINAPI* nodeFromProvider)(IRawElementProviderSimple*, HUIANODE*) = nullptr;
    HRESULT(WINAPI* nodeFromHandle)(HWND, HUIANODE*) = nullptr;
    HRESULT(WINAPI* getPropertyValue)(HUIANODE, PROPERTYID, VARIANT*) = nullptr;
    HRESULT(WINAPI* getRuntimeId)(HUIANODE, SAFEARRAY**) = nullptr;
    BOOL(WINAPI* nodeRelease)(HUIANODE) = nullptr;
};

template <typename F> void Resolve(HMODULE module, const char* name, F& function)
{
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Uia& Functions()
{
    static const Uia uia = [] {
        Uia u;
        if (HMODULE core =
                LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
            Resolve(core, "UiaNodeFromProvider", u.nodeFromProvider);
            Resolve(core, "UiaNodeFromHandle", u.nodeFromHandle);
            Resolve(core, "UiaGetPropertyValue", u.getPropertyValue);
            Resolve(core, "UiaGetRuntimeId", u.getRuntimeId);
            Resolve(core, "UiaNodeRelease", u.nodeRelease);
        }
        return u;
    }();
    return uia;
}

// A property as text, so that values of any type compare and print.
std::string Property(HUIANODE node, PROPERTYID id)
{
    VARIANT value;
    VariantInit(&value);
    if (FAILED(Functions().getPropertyValue(node, id, &value)))
        return "(failed)";
    std::string text;
    switch (V_VT(&value)) {
    case VT_I4:
        text = std::to_string(V_I4(&value));
        break;
    case VT_BSTR:
        for (const wchar_t* c = V_BSTR(&value); c && *c; ++c)
            text += *c < 128 ? static_cast<char>(*c) : '?';
        break;
    default:
        text = "(type " + std::to_string(V_VT(&value)) + ")";
    }
    VariantClear(&value);
    return text;
}

std::vector<int> RuntimeId(HUIANODE node)
{
    SAFEARRAY* id = nullptr;
    std::vector<int> out;
    if (FAILED(Functions().getRuntimeId(node, &id)) || !id)
        return out;
    LONG low = 0, high = -1;
    SafeArrayGetLBound(id, 1, &low);
    SafeArrayGetUBound(id, 1, &high);
    for (LONG i = low; i <= high; ++i) {
        int part = 0;
        SafeArrayGetElement(id, &i, &part);
        out.push_back(part);
    }
    SafeArrayDestroy(id);
    return out;
}

class WindowEventSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        const Uia& uia = Functions();
        if (!uia.nodeFromProvider || !uia.nodeFromHandle || !uia.getPropertyValue ||
            !uia.getRuntimeId || !uia.nodeRelease)
            GTEST_FAIL() << "this UI Automation builds no elements from providers";
        window_ = std::make_unique<QWidget>();
        window_->setWindowTitle(QStringLiteral("Event source"));
        window_->show();
        QApplication::processEvents();
        hwnd_ = reinterpret_cast<HWND>(window_->windowHandle()->winId());
    }

    std::unique_ptr<QWidget> window_;
    HWND hwnd_ = nullptr;
};

// What a client reads of an element.
struct Reading {
    std::string name, controlType, window;
    std::vector<int> runtimeId;
};

Reading Read(HUIANODE node)
{
    return {Property(node, kName), Property(node, kControlType),
            Property(node, kNativeWindowHandle), RuntimeId(node)};
}

// Runs the client's side on a thread of its own, as a client runs in a process of its own,
// while this thread serves the window: Qt's providers answer on the thread that owns it.
template <typename F> void AsClient(F client)
{
    std::atomic<bool> done{false};
    std::thread thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        client();
        CoUninitialize();
        done = true;
    });
    while (!done) {
        QApplication::processEvents();
        Sleep(1);
    }
    thread.join();
}

// A source that UI Automation took for another element, or for none, would send the
// notification from somewhere a screen reader does not look.
TEST_F(WindowEventSourceTest, IsTheWindowsElement)
{
    IRawElementProviderSimple* source = CreateWindowEventSource(hwnd_);
    ASSERT_NE(source, nullptr);
    Reading fromSource, fromWindow;
    HRESULT sourceResult = E_FAIL, windowResult = E_FAIL;
    AsClient([&] {
        HUIANODE node = nullptr;
        if (SUCCEEDED(sourceResult = Functions().nodeFromProvider(source, &node))) {
            fromSource = Read(node);
            Functions().nodeRelease(node);
        }
        if (SUCCEEDED(windowResult = Functions().nodeFromHandle(hwnd_, &node))) {
            fromWindow = Read(node);
            Functions().nodeRelease(node);
        }
    });
    source->Release();
    ASSERT_EQ(sourceResult, S_OK);
    ASSERT_EQ(windowResult, S_OK);

    EXPECT_EQ(fromSource.name, "Event source");
    EXPECT_EQ(fromSource.name, fromWindow.name);
    EXPECT_EQ(fromSource.controlType, fromWindow.controlType);
    EXPECT_EQ(fromSource.window, fromWindow.window);
    EXPECT_FALSE(fromSource.runtimeId.empty());
    EXPECT_EQ(fromSource.runtimeId, fromWindow.runtimeId);
}

// A client may keep the source after the window has gone; it must learn that, not reach a
// window that reuses the handle.
TEST_F(WindowEventSourceTest, OutlivesItsWindowSafely)
{
    IRawElementProviderSimple* source = CreateWindowEventSource(hwnd_);
    ASSERT_NE(source, nullptr);
    window_.reset();
    ASSERT_FALSE(IsWindow(hwnd_));
    IRawElementProviderSimple* host = source;
    EXPECT_EQ(source->get_HostRawElementProvider(&host), kElementNotAvailable);
    EXPECT_EQ(host, nullptr);
    source->Release();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
