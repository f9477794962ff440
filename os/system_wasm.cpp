#include "os/system.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <string>

// The page in a browser is the system here. Its share of the work is done by the page itself
// (index.html): the live region that speaks announcements, the events it passes on.

namespace {

// The browser says the user's languages changed: the decimal symbol is read anew, as a
// desktop program does when the regional settings change.
void LanguageChanged()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        QCoreApplication::postEvent(application, new QEvent(QEvent::LocaleChange));
}

// The window stays wholly on the page: where the page is smaller than the window, the window
// is made smaller and the form's scroll bars take over; it never grows past its designed size.
// It then lies as near its designed place as the page allows. The place is reckoned from the
// page's screen, which need not start at the page's top left as a desktop's does.
void FitOnPage(QWidget* form, QSize designed, QPoint place)
{
    const QScreen* screen = form->screen();
    const QWindow* window = form->windowHandle();
    if (!screen || !window)
        return;
    const QRect area = screen->availableGeometry();
    place += screen->geometry().topLeft();
    // The title bar and border Qt draws on the page, which the widget does not count.
    const QMargins frame = window->frameMargins();
    const QSize around(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = designed.boundedTo(area.size() - around).expandedTo(QSize(1, 1));
    const QSize outer = size + around;
    const int left =
        std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int top =
        std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    const QRect client(QPoint(left + frame.left(), top + frame.top()), size);
    if (form->geometry() != client)
        form->setGeometry(client);
}

// Called at the start of the frame after the window's first: that one has been drawn.
void FrameDrawn(emscripten::val)
{
    emscripten::val performance = emscripten::val::global("performance");
    performance.call<void>("mark", std::string("wyrmtally-ready"));
    emscripten::val::global("console").call<void>("info", std::string("wyrmtally: ready after"),
                                                  performance.call<emscripten::val>("now"),
                                                  std::string("ms"));
}

void FirstFrame(emscripten::val)
{
    emscripten::val::global("window").call<void>(
        "requestAnimationFrame", emscripten::val::module_property("wyrmtallyFrameDrawn"));
}

// Qt's page types through one hidden text input of its own, and does not pass a field's wish
// for digits on: the input's inputmode asks the on-screen keyboard for them while such a field
// has the focus.
void AskKeyboardFor(QObject* focus)
{
    emscripten::val input =
        emscripten::val::global("document")
            .call<emscripten::val>("querySelector", std::string("body > input[type=text]"));
    if (input.isNull() || input.isUndefined())
        return;
    QInputMethodQueryEvent query(Qt::ImHints);
    if (focus)
        QCoreApplication::sendEvent(focus, &query);
    const auto hints = static_cast<Qt::InputMethodHints>(query.value(Qt::ImHints).toInt());
    if (hints & Qt::ImhDigitsOnly)
        input.call<void>("setAttribute", std::string("inputmode"), std::string("numeric"));
    else
        input.call<void>("removeAttribute", std::string("inputmode"));
}

} // namespace

EMSCRIPTEN_BINDINGS(wyrmtally_system)
{
    emscripten::function("wyrmtallyLanguageChanged", &LanguageChanged);
    emscripten::function("wyrmtallyFirstFrame", &FirstFrame);
    emscripten::function("wyrmtallyFrameDrawn", &FrameDrawn);
}

namespace System {

Qt::WindowStates StartUpWindowState()
{
    return Qt::WindowNoState;
}

void AddFaces()
{
    QFontDatabase::addApplicationFont(QStringLiteral(":/faces/LiberationSans-Regular.ttf"));
}

void UseDesignedStyle() {}

bool SystemFaceMayBeMissing()
{
    return false;
}

// The browser's first language, as the page would format numbers for it; Qt reads the same
// once, at start, and keeps it.
QString DecimalSymbol()
{
    const emscripten::val language = emscripten::val::global("navigator")["language"];
    if (!language.isString())
        return QStringLiteral(".");
    return QLocale(QString::fromStdString(language.as<std::string>())).decimalPoint();
}

void WatchSettingChanges()
{
    emscripten::val::global("window").call<void>(
        "addEventListener", std::string("languagechange"),
        emscripten::val::module_property("wyrmtallyLanguageChanged"));
}

void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible)
{
    form->setWindowState(state);
    if (!visible)
        return;
    // Not show(): Qt's page shows every plain window full screen, and this one has its
    // designed size and place.
    form->setVisible(true);
    // The form has placed itself as it does on any screen; the page may be smaller than the
    // window, and it changes size as the browser's window does or the phone turns. The frame
    // is known once the window has been shown.
    const QSize designed = form->size();
    // The designed place of the outer frame, as the form's description holds it.
    const QVariant left = form->property("Left");
    const QVariant top = form->property("Top");
    const QPoint place = left.isValid() && top.isValid() ? QPoint(left.toInt(), top.toInt())
                                                         : form->frameGeometry().topLeft();
    const QPointer<QWidget> guarded(form);
    const auto refit = [guarded, designed, place] {
        if (guarded)
            FitOnPage(guarded, designed, place);
    };
    refit();
    QTimer::singleShot(0, form, refit);
    if (QScreen* screen = form->screen())
        QObject::connect(screen, &QScreen::availableGeometryChanged, form, refit);
    QObject::connect(qGuiApp, &QGuiApplication::focusObjectChanged, form, &AskKeyboardFor);
    // Qt's page builds its accessibility tree from the application's root object once its
    // screen reader switch is pressed, and is told of none by itself.
    QAccessible::setRootObject(qApp);
    // Ready: the event loop runs and the browser has drawn the window's first frame. The mark
    // is what the start-up benchmark times.
    QTimer::singleShot(0, form, [] {
        emscripten::val window = emscripten::val::global("window");
        window.call<void>("requestAnimationFrame",
                          emscripten::val::module_property("wyrmtallyFirstFrame"));
    });
}

bool MainFormMessage(QWidget*, void*, qintptr*)
{
    return false;
}

void SetTaskbarIcon(QWidget*) {}

bool PlacesWindows()
{
    return false;
}

std::optional<QMargins> FrameMargins(QWidget*)
{
    return std::nullopt;
}

// The page says so, once Qt has finished with the window's elements.
void ProgramEnded()
{
    emscripten::val window = emscripten::val::global("window");
    const emscripten::val ended =
        emscripten::val::global("CustomEvent").new_(std::string("wyrmtallyended"));
    window.call<void>("setTimeout",
                      window["dispatchEvent"].call<emscripten::val>("bind", window, ended),
                      emscripten::val(0));
}

bool ShowErrorBox(QWidget*, const QString&, const QString&)
{
    return false;
}

void Alert(const QString& caption, const QString& text)
{
    emscripten::val region = emscripten::val::global("document")
                                 .call<emscripten::val>("getElementById", std::string("alert"));
    if (region.isNull() || region.isUndefined())
        return;
    region.set("textContent", text.isEmpty()
                                  ? std::string()
                                  : (caption + QStringLiteral(": ") + text).toStdString());
}

bool ReviewsByPlace()
{
    return true;
}

bool AccessibilityCarriesAnyText()
{
    return true;
}

bool TypesThroughInputMethod()
{
    return true;
}

bool EventLoopAfterMain()
{
    return true;
}

bool ModalLoops()
{
    return false;
}

// Qt's page does not pass announcements on; the page's live region speaks them. It is emptied
// first, so that the same words again are spoken again.
void Announce(QWidget*, const QString& message)
{
    emscripten::val region =
        emscripten::val::global("document")
            .call<emscripten::val>("getElementById", std::string("announcement"));
    if (region.isNull() || region.isUndefined())
        return;
    region.set("textContent", std::string());
    emscripten::val::global("window").call<void>(
        "setTimeout", region["replaceChildren"].call<emscripten::val>("bind", region),
        emscripten::val(50), message.toStdString());
}

std::vector<AnsweringDisplay> AnsweringDisplays()
{
    return {{"wasm", "the page", ""}};
}

} // namespace System
