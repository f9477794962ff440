#include "os/system.h"

#include "os/nativewindows_win.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The application's own window. It has no size: all of it that shows is the taskbar button,
// which carries the application's title and the program's icon. It owns the main form, so the
// form has no button of its own. What the button asks of the application (minimise, restore,
// activate, close) reaches the form through Qt, and the form's own minimise minimises the
// application, which takes the form off the screen until the application is restored. A Qt
// window, because Qt gives every window it shows the owner Qt knows of, which for any other
// owner is none.
class ApplicationWindow : public QWindow {
public:
    explicit ApplicationWindow(QWidget* form);

    void Show(Qt::WindowStates state, bool formVisible);
    bool Owns(const QWidget* form) const { return form && form_ == form; }
    void BringToFront();
    bool FormMessage(const MSG& message);

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HWND Handle() const { return reinterpret_cast<HWND>(winId()); }
    HWND FormHandle() const { return reinterpret_cast<HWND>(form_->internalWinId()); }
    void StateChanged(Qt::WindowState state);
    void HandOnActivation();
    void EndWithForm();

    QPointer<QWidget> form_;
    // The form was on the screen when the application was minimised and comes back with it.
    bool formAway_ = false;
    bool ending_ = false;
};

ApplicationWindow::ApplicationWindow(QWidget* form) : form_(form)
{
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
             Qt::WindowMinimizeButtonHint);
    setTitle(QGuiApplication::applicationName());
    connect(qApp, &QGuiApplication::applicationNameChanged, this,
            [this] { setTitle(QGuiApplication::applicationName()); });
    const HWND window = Handle();
    SetWindowLongPtrW(window, GWL_EXSTYLE,
                      GetWindowLongPtrW(window, GWL_EXSTYLE) | WS_EX_APPWINDOW);
    // Qt gives a window with no size a default one. This one lies behind the form it owns.
    RECT place{};
    GetWindowRect(reinterpret_cast<HWND>(form->winId()), &place);
    SetWindowPos(window, nullptr, place.left, place.top, 0, 0,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (HICON icon = LoadIconW(GetModuleHandleW(nullptr), L"MAINICON")) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    form->windowHandle()->setTransientParent(this);
    form->installEventFilter(this);
}

void ApplicationWindow::Show(Qt::WindowStates state, bool formVisible)
{
    if (state & Qt::WindowMinimized) {
        // Shown minimised and not activated; the form shows when the application is restored.
        setWindowStates(Qt::WindowMinimized);
        formAway_ = formVisible;
        setVisible(true);
    } else {
        // The form takes the activation when it shows. (Asked of a minimised window, it would
        // show it normal.)
        setProperty("_q_showWithoutActivating", true);
        setVisible(true);
        form_->setWindowState(state);
        if (formVisible)
            form_->show();
    }
    connect(this, &QWindow::windowStateChanged, this, &ApplicationWindow::StateChanged);
}

// The form's own minimise minimises the application. A modal box disables the form, and this
// window with it, as it disables the program's other windows.
bool ApplicationWindow::FormMessage(const MSG& message)
{
    if (message.message == WM_ENABLE)
        EnableWindow(Handle(), static_cast<BOOL>(message.wParam));
    if (message.message != WM_SYSCOMMAND || (message.wParam & 0xFFF0) != SC_MINIMIZE)
        return false;
    showMinimized();
    return true;
}

// Chosen from the taskbar or the task switcher: the form, or the box it has open, is the window
// to work in. Handed on once the system has finished activating this one.
bool ApplicationWindow::nativeEvent(const QByteArray&, void* message, qintptr*)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_ACTIVATE && LOWORD(msg->wParam) != WA_INACTIVE &&
        HIWORD(msg->wParam) == 0)
        QMetaObject::invokeMethod(this, &ApplicationWindow::HandOnActivation, Qt::QueuedConnection);
    return false;
}

void ApplicationWindow::StateChanged(Qt::WindowState state)
{
    if (!form_)
        return;
    if (state & Qt::WindowMinimized) {
        if (form_->isVisible()) {
            formAway_ = true;
            form_->hide();
        }
    } else if (formAway_) {
        formAway_ = false;
        form_->show();
        form_->activateWindow();
    }
}

void ApplicationWindow::HandOnActivation()
{
    if (!form_ || !form_->isVisible() || GetActiveWindow() != Handle())
        return;
    const HWND target = GetLastActivePopup(FormHandle());
    if (IsWindowVisible(target) && IsWindowEnabled(target))
        SetActiveWindow(target);
}

// As the taskbar button does: a minimised application is restored, which shows the form, and
// the form, or the box it has open, is made the window in front.
void ApplicationWindow::BringToFront()
{
    if (windowStates() & Qt::WindowMinimized)
        showNormal();
    if (!form_)
        return;
    const HWND target = GetLastActivePopup(FormHandle());
    SetForegroundWindow(IsWindowVisible(target) && IsWindowEnabled(target) ? target : FormHandle());
}

// Closing the form ends the program. The form has an owner, so Qt does not count it among the
// windows whose closing ends it; this window goes with it instead.
bool ApplicationWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_ && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &ApplicationWindow::EndWithForm, Qt::QueuedConnection);
    return false;
}

void ApplicationWindow::EndWithForm()
{
    if (form_ && form_->isVisible())
        return;
    ending_ = true;
    close();
}

// Closed from the taskbar: the form closes, as its own close button closes it.
void ApplicationWindow::closeEvent(QCloseEvent* event)
{
    if (ending_ || !form_)
        return QWindow::closeEvent(event);
    event->ignore();
    form_->close();
}

// The one application window, once the main form has shown.
QPointer<ApplicationWindow> applicationWindow;

} // namespace

namespace System {

void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible)
{
    if (!NativeWindows()) {
        form->setWindowState(state);
        if (visible)
            form->show();
        return;
    }
    auto* application = new ApplicationWindow(form);
    // It goes with the form, before the form's own window, which it owns. QWindow::setParent
    // takes a window and hides QObject's; the cast makes the form its owner as an object only,
    // so it is deleted with the form without becoming a child window of it.
    static_cast<QObject*>(application)->setParent(form);
    applicationWindow = application;
    application->Show(state, visible);
}

void BringToFront(QWidget* form)
{
    if (applicationWindow && applicationWindow->Owns(form)) {
        applicationWindow->BringToFront();
        return;
    }
    if (form->isMinimized())
        form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->show();
    form->raise();
    form->activateWindow();
}

void LetOthersComeToFront()
{
    AllowSetForegroundWindow(ASFW_ANY);
}

bool MainFormMessage(QWidget* form, void* message, qintptr* result)
{
    if (!applicationWindow || !applicationWindow->Owns(form) ||
        !applicationWindow->FormMessage(*static_cast<const MSG*>(message)))
        return false;
    *result = 0;
    return true;
}

} // namespace System
