// A UI Automation client for the Windows tests: reads the program's window as a screen reader
// on Windows does, through the system's flat client API.
//
//   uiaclient tree CAPTION   the element tree of the visible top-level window so captioned,
//                            one element a line, separated by tabs: depth, control type id,
//                            whether it has the keyboard focus (0 or 1), whether its value
//                            pattern is read-only (0 or 1, "-" without one), name, value
//                            ("-" when UI Automation gives none: Wine 10 reads no value),
//                            bounding rectangle on the screen (left,top,width,height, or "-")
//                            and full description (a result's label says what it is there)
//   uiaclient setvalue CAPTION NAME TEXT
//                            sets TEXT as the value of the element named NAME in that window
//                            through its value pattern, as a screen reader's edit does: by
//                            the COM client screen readers use, or where that gives no
//                            pattern at all (E_NOTIMPL), by the flat API
//
// Where a program's application window, the one with the taskbar button, has its form's
// caption, the form is the window read.
//
// Exit code 0 when it read the tree or set the value, 1 when there is no such window or
// element or UI Automation failed, 2 on a usage error, 3 when neither client API can set a
// value here (the flat one has the function only as a stub, as Wine's unimplemented exports
// are). The flat functions are looked up at run time and the COM interfaces declared here:
// MinGW's headers and import library lack them.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <string>

// The COM client's interfaces (UIAutomationClient.idl in the Windows SDK), each up to the last
// method used: the earlier ones hold their places in the table. Outside the anonymous
// namespace: with no implementation in this file, the compiler would take a call through one
// of its own types for one that cannot happen.
struct IUIAutomationElement;
struct IUIAutomationCondition : IUnknown {};

struct IUIAutomationElementArray : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Length(int* length) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetElement(int index, IUIAutomationElement** element) = 0;
};

struct IUIAutomationElement : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirst(int, IUIAutomationCondition*,
                                                IUIAutomationElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUIAutomationCondition* condition,
                                              IUIAutomationElementArray** found) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int id, VARIANT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValueEx() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValue() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPropertyValueEx() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPatternAs() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCachedPatternAs() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPattern(int pattern, IUnknown** object) = 0;
};

struct IUIAutomation : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CompareElements() = 0;
    virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElement() = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND, IUIAutomationElement**) = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElement() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRootElementBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromHandleBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE ElementFromPointBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFocusedElementBuildCache() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTreeWalker() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewWalker() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewWalker() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewWalker() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RawViewCondition() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ControlViewCondition() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ContentViewCondition() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateCacheRequest() = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateTrueCondition(IUIAutomationCondition** condition) = 0;
};

struct IUIAutomationValuePattern : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetValue(BSTR value) = 0;
};

namespace {

DECLARE_HANDLE(HUIANODE);
DECLARE_HANDLE(HUIAPATTERNOBJECT);

// The system's values and layouts (uiautomationcoreapi.h in the Windows SDK).
using PropertyId = int;
constexpr PropertyId kBoundingRectangle = 30001;
constexpr PropertyId kControlType = 30003;
constexpr PropertyId kName = 30005;
constexpr PropertyId kHasKeyboardFocus = 30008;
constexpr PropertyId kValueValue = 30045;
constexpr PropertyId kValueIsReadOnly = 30046;
constexpr PropertyId kFullDescription = 30159;
constexpr int kNavigateNextSibling = 1;
constexpr int kNavigateFirstChild = 3;
constexpr int kTreeScopeElement = 1;
constexpr int kAutomationElementModeFull = 1;
constexpr int kValuePattern = 10002;

struct UiaCondition {
    int conditionType; // 0: true
};

struct UiaCacheRequest {
    UiaCondition* viewCondition;
    int scope;
    PropertyId* properties;
    int propertyCount;
    int* patterns;
    int patternCount;
    int automationElementMode;
};

using NodeFromHandle = HRESULT(WINAPI*)(HWND, HUIANODE*);
using Navigate = HRESULT(WINAPI*)(HUIANODE, int direction, UiaCondition*, UiaCacheRequest*,
                                  SAFEARRAY** requested, BSTR* treeStructure);
using GetPropertyValue = HRESULT(WINAPI*)(HUIANODE, PropertyId, VARIANT*);
using NodeFromVariant = HRESULT(WINAPI*)(VARIANT*, HUIANODE*);
using GetPatternProvider = HRESULT(WINAPI*)(HUIANODE, int pattern, HUIAPATTERNOBJECT*);
using SetValue = HRESULT(WINAPI*)(HUIAPATTERNOBJECT, LPCWSTR);
using PatternRelease = BOOL(WINAPI*)(HUIAPATTERNOBJECT);

struct Uia {
    NodeFromHandle nodeFromHandle = nullptr;
    Navigate navigate = nullptr;
    GetPropertyValue getPropertyValue = nullptr;
    NodeFromVariant nodeFromVariant = nullptr;
    GetPatternProvider getPatternProvider = nullptr;
    SetValue setValue = nullptr;
    PatternRelease patternRelease = nullptr;
};

constexpr CLSID kCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID kIUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};
constexpr IID kIUIAutomationValuePattern = {
    0xa94cd8b1, 0x0844, 0x4cd6, {0x9d, 0x2d, 0x64, 0x05, 0x37, 0xab, 0x39, 0xe9}};
constexpr int kTreeScopeDescendants = 4;

// Releases a COM object at the end of its scope.
template <typename T> struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

bool HasName(IUIAutomationElement* element, const std::wstring& name)
{
    VARIANT value;
    VariantInit(&value);
    const bool named = SUCCEEDED(element->GetCurrentPropertyValue(kName, &value)) &&
                       V_VT(&value) == VT_BSTR &&
                       std::wstring(V_BSTR(&value), SysStringLen(V_BSTR(&value))) == name;
    VariantClear(&value);
    return named;
}

// Sets the value of the first descendant so named that has a value pattern, by the COM
// client. E_NOTIMPL when this client gives no pattern at all.
HRESULT SetByCom(HWND window, const std::wstring& name, const wchar_t* text)
{
    Held<IUIAutomation> automation;
    HRESULT hr = CoCreateInstance(kCUIAutomation, nullptr, CLSCTX_INPROC_SERVER, kIUIAutomation,
                                  reinterpret_cast<void**>(&automation.p));
    Held<IUIAutomationElement> root;
    Held<IUIAutomationCondition> everything;
    Held<IUIAutomationElementArray> all;
    if (SUCCEEDED(hr))
        hr = automation.p->ElementFromHandle(window, &root.p);
    // The window has no value pattern; a client that serves patterns says so without an error.
    if (SUCCEEDED(hr)) {
        Held<IUnknown> none;
        if (root.p->GetCurrentPattern(kValuePattern, &none.p) == E_NOTIMPL) {
            std::fprintf(stderr, "IUIAutomationElement::GetCurrentPattern: E_NOTIMPL\n");
            return E_NOTIMPL;
        }
        hr = automation.p->CreateTrueCondition(&everything.p);
    }
    if (SUCCEEDED(hr))
        hr = root.p->FindAll(kTreeScopeDescendants, everything.p, &all.p);
    int count = 0;
    if (SUCCEEDED(hr) && all.p)
        hr = all.p->get_Length(&count);
    if (FAILED(hr)) {
        std::fprintf(stderr, "the COM client failed: %#lx\n", static_cast<unsigned long>(hr));
        return hr;
    }
    for (int i = 0; i < count; ++i) {
        Held<IUIAutomationElement> element;
        if (FAILED(all.p->GetElement(i, &element.p)) || !element.p || !HasName(element.p, name))
            continue;
        Held<IUnknown> object;
        hr = element.p->GetCurrentPattern(kValuePattern, &object.p);
        Held<IUIAutomationValuePattern> pattern;
        if (FAILED(hr) || !object.p ||
            FAILED(object.p->QueryInterface(kIUIAutomationValuePattern,
                                            reinterpret_cast<void**>(&pattern.p))))
            continue;
        BSTR value = SysAllocString(text);
        hr = pattern.p->SetValue(value);
        SysFreeString(value);
        if (FAILED(hr))
            std::fprintf(stderr, "IUIAutomationValuePattern::SetValue failed: %#lx\n",
                         static_cast<unsigned long>(hr));
        return hr;
    }
    std::fprintf(stderr, "no element so named with a value pattern among %d\n", count);
    return E_FAIL;
}

// Wine exports a function it has not written as a stub that raises this exception, which
// nothing would catch: the client says which call it was and ends with its own code instead.
constexpr DWORD kWineStub = 0x80000100;
const char* calling = "";

LONG CALLBACK OnStub(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode != kWineStub)
        return EXCEPTION_CONTINUE_SEARCH;
    std::fprintf(stderr, "uiautomationcore.dll has %s only as a stub\n", calling);
    std::fflush(stderr);
    ExitProcess(3);
}

template <typename F> bool Resolve(HMODULE module, const char* name, F& function)
{
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    if (!function)
        std::fprintf(stderr, "uiautomationcore.dll has no %s\n", name);
    return function != nullptr;
}

std::wstring Caption(HWND window)
{
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

HWND FindCaptioned(const wchar_t* caption)
{
    struct Search {
        const wchar_t* caption;
        HWND found;
        HWND taskbar;
    } search{caption, nullptr, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (!IsWindowVisible(window) || Caption(window) != search->caption)
                return TRUE;
            if (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW) {
                if (!search->taskbar)
                    search->taskbar = window;
                return TRUE;
            }
            search->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found ? search.found : search.taskbar;
}

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
    return out;
}

// Tabs and line breaks in a name would split the line. A null BSTR is the empty string.
std::string Field(BSTR text)
{
    std::wstring flat = text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    for (wchar_t& c : flat)
        if (c == L'\t' || c == L'\n' || c == L'\r')
            c = L' ';
    return Utf8(flat);
}

// A rectangle is an array of four doubles: left, top, width, height.
std::string Rectangle(const VARIANT& value)
{
    if (V_VT(&value) != (VT_ARRAY | VT_R8) || !V_ARRAY(&value) ||
        V_ARRAY(&value)->rgsabound[0].cElements != 4)
        return "-";
    double* sides = nullptr;
    if (FAILED(SafeArrayAccessData(V_ARRAY(&value), reinterpret_cast<void**>(&sides))))
        return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", std::lround(sides[0]),
                  std::lround(sides[1]), std::lround(sides[2]), std::lround(sides[3]));
    SafeArrayUnaccessData(V_ARRAY(&value));
    return text;
}

class Client {
public:
    explicit Client(const Uia& uia) : uia_(uia) {}

    // The neighbour in that direction, or null at the end. The array that carries the node
    // keeps it; arrays are kept until the process ends, as the walk is short.
    HUIANODE Step(HUIANODE node, int direction)
    {
        UiaCondition everything{0};
        UiaCacheRequest request{&everything, kTreeScopeElement,         nullptr, 0, nullptr,
                                0,           kAutomationElementModeFull};
        SAFEARRAY* requested = nullptr;
        BSTR structure = nullptr;
        const HRESULT hr =
            uia_.navigate(node, direction, &everything, &request, &requested, &structure);
        SysFreeString(structure);
        if (FAILED(hr) || !requested)
            return nullptr;
        VARIANT* first = nullptr;
        if (FAILED(SafeArrayAccessData(requested, reinterpret_cast<void**>(&first))))
            return nullptr;
        HUIANODE next = nullptr;
        if (FAILED(uia_.nodeFromVariant(first, &next)))
            next = nullptr;
        SafeArrayUnaccessData(requested);
        return next;
    }

    // The first element of the walk's order so named that has a value pattern, or null.
    HUIANODE Find(HUIANODE node, const std::wstring& name, int depth = 0)
    {
        if (++visited_ > 1000 || depth > 30)
            return nullptr;
        VARIANT nodeName = Property(node, kName);
        VARIANT readOnly = Property(node, kValueIsReadOnly);
        const bool found = V_VT(&nodeName) == VT_BSTR && V_VT(&readOnly) == VT_BOOL &&
                           std::wstring(V_BSTR(&nodeName), SysStringLen(V_BSTR(&nodeName))) == name;
        VariantClear(&nodeName);
        VariantClear(&readOnly);
        if (found)
            return node;
        for (HUIANODE child = Step(node, kNavigateFirstChild); child;
             child = Step(child, kNavigateNextSibling))
            if (HUIANODE match = Find(child, name, depth + 1))
                return match;
        return nullptr;
    }

    // Through the value pattern's provider, as a client on Windows sets a value.
    HRESULT Set(HUIANODE node, const wchar_t* text)
    {
        calling = "UiaGetPatternProvider";
        HUIAPATTERNOBJECT pattern = nullptr;
        HRESULT hr = uia_.getPatternProvider(node, kValuePattern, &pattern);
        if (FAILED(hr) || !pattern) {
            std::fprintf(stderr, "UiaGetPatternProvider failed: %#lx\n",
                         static_cast<unsigned long>(hr));
            return FAILED(hr) ? hr : E_FAIL;
        }
        calling = "ValuePattern_SetValue";
        hr = uia_.setValue(pattern, text);
        if (FAILED(hr))
            std::fprintf(stderr, "ValuePattern_SetValue failed: %#lx\n",
                         static_cast<unsigned long>(hr));
        calling = "UiaPatternRelease";
        uia_.patternRelease(pattern);
        return hr;
    }

    void Print(HUIANODE node, int depth)
    {
        VARIANT type = Property(node, kControlType);
        VARIANT name = Property(node, kName);
        VARIANT focus = Property(node, kHasKeyboardFocus);
        VARIANT readOnly = Property(node, kValueIsReadOnly);
        VARIANT value = Property(node, kValueValue);
        VARIANT bounds = Property(node, kBoundingRectangle);
        VARIANT description = Property(node, kFullDescription);
        const char* pattern = V_VT(&readOnly) != VT_BOOL ? "-" : V_BOOL(&readOnly) ? "1" : "0";
        std::printf("%d\t%ld\t%d\t%s\t%s\t%s\t%s\t%s\n", depth,
                    V_VT(&type) == VT_I4 ? V_I4(&type) : 0L,
                    V_VT(&focus) == VT_BOOL && V_BOOL(&focus) ? 1 : 0, pattern,
                    V_VT(&name) == VT_BSTR ? Field(V_BSTR(&name)).c_str() : "",
                    V_VT(&value) == VT_BSTR ? Field(V_BSTR(&value)).c_str() : "-",
                    Rectangle(bounds).c_str(),
                    V_VT(&description) == VT_BSTR ? Field(V_BSTR(&description)).c_str() : "");
        for (VARIANT* v : {&type, &name, &focus, &readOnly, &value, &bounds, &description})
            VariantClear(v);
    }

    // Depth first, as a screen reader's review of the window goes; bounded, so that a
    // provider that leads round in a circle ends the walk.
    void Walk(HUIANODE node, int depth)
    {
        if (++visited_ > 1000 || depth > 30)
            return;
        Print(node, depth);
        for (HUIANODE child = Step(node, kNavigateFirstChild); child;
             child = Step(child, kNavigateNextSibling))
            Walk(child, depth + 1);
    }

private:
    VARIANT Property(HUIANODE node, PropertyId id)
    {
        VARIANT value;
        VariantInit(&value);
        if (FAILED(uia_.getPropertyValue(node, id, &value)))
            VariantInit(&value);
        return value;
    }

    const Uia& uia_;
    int visited_ = 0;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const bool tree = argc == 3 && std::wcscmp(argv[1], L"tree") == 0;
    const bool set = argc == 5 && std::wcscmp(argv[1], L"setvalue") == 0;
    if (!tree && !set) {
        std::fprintf(stderr, "usage: uiaclient tree CAPTION\n"
                             "       uiaclient setvalue CAPTION NAME TEXT\n");
        return 2;
    }
    HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Uia uia;
    if (!core || !Resolve(core, "UiaNodeFromHandle", uia.nodeFromHandle) ||
        !Resolve(core, "UiaNavigate", uia.navigate) ||
        !Resolve(core, "UiaGetPropertyValue", uia.getPropertyValue) ||
        !Resolve(core, "UiaHUiaNodeFromVariant", uia.nodeFromVariant))
        return 1;
    if (set && (!Resolve(core, "UiaGetPatternProvider", uia.getPatternProvider) ||
                !Resolve(core, "ValuePattern_SetValue", uia.setValue) ||
                !Resolve(core, "UiaPatternRelease", uia.patternRelease)))
        return 1;
    HWND window = FindCaptioned(argv[2]);
    if (!window) {
        std::fprintf(stderr, "no visible window so captioned\n");
        return 1;
    }
    // UI Automation's client side runs on COM.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    AddVectoredExceptionHandler(1, OnStub);
    if (set) {
        const HRESULT hr = SetByCom(window, argv[3], argv[4]);
        if (hr != E_NOTIMPL)
            return SUCCEEDED(hr) ? 0 : 1;
    }
    HUIANODE root = nullptr;
    const HRESULT hr = uia.nodeFromHandle(window, &root);
    if (FAILED(hr) || !root) {
        std::fprintf(stderr, "UiaNodeFromHandle failed: %#lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    Client client(uia);
    if (tree) {
        client.Walk(root, 0);
        std::fflush(stdout);
        return 0;
    }
    HUIANODE field = client.Find(root, argv[3]);
    if (!field) {
        std::fprintf(stderr, "no element so named with a value pattern\n");
        return 1;
    }
    return SUCCEEDED(client.Set(field, argv[4])) ? 0 : 1;
}
