// A UI Automation client for the Windows tests: reads the program's window as a screen reader
// on Windows does, through the system's flat client API.
//
//   uiaclient tree CAPTION   the element tree of the visible top-level window so captioned,
//                            one element a line, separated by tabs: depth, control type id,
//                            whether it has the keyboard focus (0 or 1), whether its value
//                            pattern is read-only (0 or 1, "-" without one), name and value
//                            ("-" when UI Automation gives none: Wine 10 reads no value)
//   uiaclient setvalue CAPTION NAME TEXT
//                            sets TEXT as the value of the element named NAME in that window
//                            through its value pattern, as a screen reader's edit does
//
// Exit code 0 when it read the tree or set the value, 1 when there is no such window or
// element or UI Automation failed, 2 on a usage error, 3 when this UI Automation has the
// function only as a stub (Wine's unimplemented exports). The functions are looked up at run
// time: MinGW's headers and import library lack them.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DECLARE_HANDLE(HUIANODE);
DECLARE_HANDLE(HUIAPATTERNOBJECT);

// The system's values and layouts (uiautomationcoreapi.h in the Windows SDK).
using PropertyId = int;
constexpr PropertyId kControlType = 30003;
constexpr PropertyId kName = 30005;
constexpr PropertyId kHasKeyboardFocus = 30008;
constexpr PropertyId kValueValue = 30045;
constexpr PropertyId kValueIsReadOnly = 30046;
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
    } search{caption, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* search = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(window) && Caption(window) == search->caption) {
                search->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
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
        const char* pattern = V_VT(&readOnly) != VT_BOOL ? "-" : V_BOOL(&readOnly) ? "1" : "0";
        std::printf("%d\t%ld\t%d\t%s\t%s\t%s\n", depth, V_VT(&type) == VT_I4 ? V_I4(&type) : 0L,
                    V_VT(&focus) == VT_BOOL && V_BOOL(&focus) ? 1 : 0, pattern,
                    V_VT(&name) == VT_BSTR ? Field(V_BSTR(&name)).c_str() : "",
                    V_VT(&value) == VT_BSTR ? Field(V_BSTR(&value)).c_str() : "-");
        for (VARIANT* v : {&type, &name, &focus, &readOnly, &value})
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
