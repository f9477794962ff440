// A UI Automation client for the Windows tests: reads the program's window as a screen reader
// on Windows does, through the system's flat client API.
//
//   uiaclient tree CAPTION   the element tree of the visible top-level window so captioned,
//                            one element a line, separated by tabs: depth, control type id,
//                            whether it has the keyboard focus (0 or 1), whether its value
//                            pattern is read-only (0 or 1, "-" without one), name and value
//                            ("-" when UI Automation gives none: Wine 10 reads no value)
//
// Exit code 0 when it read the tree, 1 when there is no such window or UI Automation failed,
// 2 on a usage error. The functions are looked up at run time: MinGW's headers and import
// library lack them.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <oleauto.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

DECLARE_HANDLE(HUIANODE);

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

struct Uia {
    NodeFromHandle nodeFromHandle = nullptr;
    Navigate navigate = nullptr;
    GetPropertyValue getPropertyValue = nullptr;
    NodeFromVariant nodeFromVariant = nullptr;
};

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
    if (argc != 3 || std::wcscmp(argv[1], L"tree") != 0) {
        std::fprintf(stderr, "usage: uiaclient tree CAPTION\n");
        return 2;
    }
    HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    Uia uia;
    if (!core || !Resolve(core, "UiaNodeFromHandle", uia.nodeFromHandle) ||
        !Resolve(core, "UiaNavigate", uia.navigate) ||
        !Resolve(core, "UiaGetPropertyValue", uia.getPropertyValue) ||
        !Resolve(core, "UiaHUiaNodeFromVariant", uia.nodeFromVariant))
        return 1;
    HWND window = FindCaptioned(argv[2]);
    if (!window) {
        std::fprintf(stderr, "no visible window so captioned\n");
        return 1;
    }
    // UI Automation's client side runs on COM.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HUIANODE root = nullptr;
    const HRESULT hr = uia.nodeFromHandle(window, &root);
    if (FAILED(hr) || !root) {
        std::fprintf(stderr, "UiaNodeFromHandle failed: %#lx\n", static_cast<unsigned long>(hr));
        return 1;
    }
    Client(uia).Walk(root, 0);
    std::fflush(stdout);
    return 0;
}
