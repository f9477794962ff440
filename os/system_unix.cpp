#include "os/system.h"

#include <QGuiApplication>
#include <QLocale>
#include <QWidget>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Whether a server accepts a connection on the socket; a leading '@' names an abstract one.
bool Answers(const std::string& path)
{
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    if (path.front() == '@')
        address.sun_path[0] = '\0';
    else
        ++length;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answered;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// As the Wayland library finds its compositor: WAYLAND_DISPLAY, by default wayland-0, in the
// runtime folder unless it is a path.
bool WaylandAnswers(std::string& name)
{
    name = Environment("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    if (name.front() == '/')
        return Answers(name);
    const std::string runtime = Environment("XDG_RUNTIME_DIR");
    return !runtime.empty() && Answers(runtime + '/' + name);
}

// A local X display, ":0" or "unix:0.1", on its abstract or its file-system socket. A display
// over TCP, as ssh -X gives, is not tried: reaching it there is the plugin's own business.
bool XAnswers(std::string& name)
{
    name = Environment("DISPLAY");
    std::string_view rest = name;
    if (rest.starts_with("unix"))
        rest.remove_prefix(4);
    if (!rest.starts_with(':'))
        return false;
    rest.remove_prefix(1);
    const std::string_view number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const std::string socket = "/tmp/.X11-unix/X" + std::string(number);
    return Answers('@' + socket) || Answers(socket);
}

} // namespace

namespace System {

Qt::WindowStates StartUpWindowState()
{
    return Qt::WindowNoState;
}

void UseDesignedStyle() {}

bool SystemFaceMayBeMissing()
{
    return false;
}

QString DecimalSymbol()
{
    return QLocale::system().decimalPoint();
}

void WatchSettingChanges() {}

void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible)
{
    form->setWindowState(state);
    if (visible)
        form->show();
}

bool MainFormMessage(QWidget*, void*, qintptr*)
{
    return false;
}

void BringToFront(QWidget* form)
{
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->show();
    form->raise();
    form->activateWindow();
}

void LetOthersComeToFront() {}

void SetTaskbarIcon(QWidget*) {}

bool PlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

std::optional<QMargins> FrameMargins(QWidget*)
{
    return std::nullopt;
}

bool ShowErrorBox(QWidget*, const QString&, const QString&)
{
    return false;
}

bool ReviewsByPlace()
{
    return true;
}

bool AccessibilityCarriesAnyText()
{
    return false;
}

void Announce(QWidget*, const QString&) {}

std::vector<AnsweringDisplay> AnsweringDisplays()
{
    std::vector<AnsweringDisplay> found;
    std::string name;
    if (WaylandAnswers(name))
        found.push_back({"wayland", "the Wayland display " + name, "qt6-wayland"});
    if (XAnswers(name))
        found.push_back({"xcb", "the X display " + name, "qt6-qpa-plugins"});
    return found;
}

} // namespace System
