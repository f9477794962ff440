/*
 * Sets up the application, owns its forms and turns exceptions into error boxes. AddForm makes the
 * first form the main one and shows those that are visible; Run then enters the event loop.
 * HandleException drops an EAbort and passes anything else to the ShowException overloads, which
 * reduce it to a text, finish it with a full stop and show it over the active window.
 */
#include "platform/tapplication.h"

#include "platform/decimalseparator.h"
#include "platform/errorbox.h"
#include "platform/exceptions.h"
#include "platform/tform.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <string>

#ifdef Q_OS_WIN
#include "platform/settingchangefilter.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

void (*InitProc)() = nullptr;

namespace {

// Qt keeps references to these for the application's lifetime; only the program name is
// passed on, so no argument can change what Qt does.
int ignoredArgc = 1;
char* ignoredArgv[2] = {};
std::string programName;

// Runs before the QApplication base is constructed, so it fills namespace-scope storage, not
// members.
int& IgnoreArguments(int argc, char** argv)
{
    programName = argc > 0 && argv[0] ? argv[0] : "wyrmtally";
    ignoredArgv[0] = programName.data();
    ignoredArgc = 1;
    return ignoredArgc;
}

QString WithFullStop(QString message)
{
    // Only a last character above U+002E gets a stop: "failed" becomes "failed.", while a text
    // ending in "." or "!" (U+0021) stays as it is.
    if (!message.isEmpty() && message.back().unicode() > u'.')
        message += u'.';
    return message;
}

// The state the show command the program was started with asks for, as Windows programs
// honour it. Set before the window first shows, so that Qt shows a minimised window with
// SW_SHOWMINNOACTIVE and the window that was active stays active.
Qt::WindowStates StartUpWindowState()
{
#ifdef Q_OS_WIN
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    // Without this flag wShowWindow carries no request.
    if (info.dwFlags & STARTF_USESHOWWINDOW) {
        if (info.wShowWindow == SW_SHOWMAXIMIZED)
            return Qt::WindowMaximized;
        if (info.wShowWindow == SW_SHOWMINNOACTIVE)
            return Qt::WindowMinimized;
    }
#endif
    return Qt::WindowNoState;
}

} // namespace

TApplication::TApplication(int argc, char** argv)
    : QApplication(IgnoreArguments(argc, argv), ignoredArgv)
{
    ReadDecimalSeparator();
#ifdef Q_OS_WIN
    // Static because Qt keeps only a pointer to the filter, which must outlive this constructor.
    static SettingChangeFilter settingChanges;
    installNativeEventFilter(&settingChanges);
#endif
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    if (InitProc)
        InitProc();
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    TForm* created = form.get();
    forms_.push_back(std::move(form));
    if (!mainForm_) {
        mainForm_ = created;
        created->setWindowState(StartUpWindowState());
    }
    if (created->Visible())
        created->show();
}

void TApplication::Run()
{
    exec();
}

void TApplication::HandleException(std::exception_ptr error) noexcept
{
    // A grab left by the interrupted handler would keep the mouse from the error box.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    try {
        std::rethrow_exception(error);
    } catch (const EAbort&) {
    } catch (...) {
        ShowException(std::current_exception());
    }
}

void TApplication::ShowException(std::exception_ptr error) noexcept
{
    // The outer try catches what building the text or showing the box throws; leaving a noexcept
    // function, it would end the program.
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            ShowException(e);
        } catch (...) {
            ShowException(QStringLiteral("An unknown error occurred"));
        }
    } catch (...) {
        qCritical("The error box could not be shown");
    }
}

void TApplication::ShowException(const std::exception& error)
{
    if (const auto* ours = dynamic_cast<const Exception*>(&error))
        ShowException(ours->Message());
    else
        ShowException(QString::fromUtf8(error.what()));
}

void TApplication::ShowException(const QString& message)
{
    // The box runs an event loop in which this window may be deleted; the QPointer then turns
    // null.
    QPointer<QWidget> active = activeWindow();
    ShowErrorBox(active, Title(), WithFullStop(message));
    if (active)
        active->activateWindow();
}

bool TApplication::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    return QApplication::event(event);
}

TApplication* Application()
{
    // Null when no application object exists or it is of another class.
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}
