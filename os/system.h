#pragma once

#include <QMargins>
#include <QString>
#include <Qt>

#include <optional>
#include <string>
#include <vector>

class QWidget;

// What the program asks of the operating system beyond what Qt gives, all behind this one
// header. CMake builds the sources of one system: system_unix.cpp, or on Windows
// system_win.cpp, with the application window that has the taskbar button and the UI
// Automation notification in files of their own. Where the windows are not native Windows windows
// (the headless platform of the tests under Wine), what Windows does with a window is what the Unix
// side does.
namespace System {

// The state the program's start asks its first window to show in: Windows honours the show
// command of a shortcut or of the program that started it; elsewhere there is none.
Qt::WindowStates StartUpWindowState();

// Asks for the one widget style the window is drawn in where Qt's own choice follows the
// system's version. On Windows, Qt 6.7 and later take their Windows 11 style on Windows 11
// (a palette of its own, rounded controls) and the Vista style before it, which is all Qt 6.4
// has: the Vista style is asked for everywhere, so the window looks the same whichever Windows
// runs it and whichever Qt it was built with. Elsewhere Qt's choice stands.
void UseDesignedStyle();

// Whether the face Qt takes from the system for its boxes may be missing, so that a box asks
// for that face where it is installed and else for the window's fallback, rather than for
// whatever face the font system substitutes. On Windows it is the face the system's settings
// name, which need not be installed (under Wine); a desktop's face elsewhere is one its font
// system has.
bool SystemFaceMayBeMissing();

// The decimal symbol as the user's regional settings hold it now. Windows' own setting is
// read there: GetLocaleInfo, behind QLocale, may keep what it read first (Wine's does), and a
// change must show while the program runs.
QString DecimalSymbol();

// From now on a change of the regional settings reaches the application object as
// QEvent::LocaleChange. Windows announces one with WM_SETTINGCHANGE, which Qt passes on to no
// one.
void WatchSettingChanges();

// Shows the application's main form in `state`. Where the system gives each program one
// button on its taskbar and the application's title names it (Windows), the button belongs to
// a window of the application's own, which owns the form; elsewhere the form is the program's
// window as it is.
void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible);

// The main form's share of the system's messages, for the form's nativeEvent: true when one was
// handled here, with its result.
bool MainFormMessage(QWidget* form, void* message, qintptr* result);

// Brings the main form to the front, as its taskbar button would: out of its minimised state and
// active. Where a window manager keeps a program from taking the focus from another, it may
// only mark the window as asking for attention.
void BringToFront(QWidget* form);

// This process, which the user has just started, lets the program it hands over to take the
// front from it: Windows lets only the program in front, or one it names, make a window active.
void LetOthersComeToFront();

// The task switcher shows the program's own icon for `window` (Windows); the title bar keeps
// the window's.
void SetTaskbarIcon(QWidget* window);

// Whether the system places top-level windows itself, whatever place the program asks for
// (a Wayland compositor does): there a window's designed place is not used anyway.
bool PlacesWindows();

// The margins between a top-level window's outer rectangle, by which the system places and
// sizes it, and its client area, in the system's pixels; none where the system does not say
// (the native window is made if need be).
std::optional<QMargins> FrameMargins(QWidget* window);

// The system's own error box, where it has one of its own: the caption, the stop icon, the
// text and one OK button, modal to `owner` (or to the whole program when there is none). It
// neither scrolls nor is bounded by the screen, so it takes only a message short enough to
// fit. Returns whether it showed the message; where it did not, the caller shows its own box.
bool ShowErrorBox(QWidget* owner, const QString& caption, const QString& text);

// Whether a screen reader's review of a window reads it by place, as AT-SPI's does (Orca's flat
// review), so that a caption drawn for the eye beside a field reads there as the field's name.
// UI Automation's review walks the elements, where each field carries its name already: there
// such a caption is left out, so that the name is read once.
bool ReviewsByPlace();

// Whether the system's accessibility layer carries any UTF-16 text as it is: UI Automation's
// strings do. AT-SPI's are D-Bus strings, UTF-8 with no NUL, so there a NUL would
// end the text and a lone surrogate has no UTF-8 at all.
bool AccessibilityCarriesAnyText();

// What the system's accessibility layer needs on top of the accessible notification for a
// message to be spoken. On Windows, the UI Automation bridge of Qt before 6.8 passes no
// notification on, so the message is raised as a UI Automation notification of the window;
// AT-SPI hears the accessible event as it is.
void Announce(QWidget* window, const QString& message);

// A display server that answers where the environment points: the Qt platform plugin that
// speaks to it, how a person knows it ("the Wayland display wayland-0") and the Debian package
// that has the plugin. Windows always has its display, and the program ships with its plugin.
struct AnsweringDisplay {
    std::string plugin;
    std::string name;
    std::string package;
};

// Only plain system calls: it runs while Qt is half set up.
std::vector<AnsweringDisplay> AnsweringDisplays();

} // namespace System
