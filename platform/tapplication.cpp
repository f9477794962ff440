#include "platform/tapplication.h"

#include "conversions/decimalseparator.h"
#include "conversions/exceptions.h"
#include "platform/displaycheck.h"
#include "platform/tform.h"

#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void (*InitProc)() = nullptr;

namespace {

// Qt keeps references to these for the application's lifetime; only the program name is
// passed on, so no argument can change what Qt does.
int ignoredArgc = 1;
char* ignoredArgv[2] = {};
std::string programName;

int& IgnoreArguments(int argc, char** argv)
{
    programName = argc > 0 && argv[0] ? argv[0] : "wyrmtally";
    ignoredArgv[0] = programName.data();
    ignoredArgc = 1;
    BeginOpeningDisplay(); // runs just before QApplication's constructor opens the display
    return ignoredArgc;
}

QString WithFullStop(QString message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        message += u'.';
    return message;
}

#ifdef Q_OS_WIN
// Honours the show command the program was started with, as Windows programs do.
void ApplyShowCommand(QWidget* form)
{
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW))
        return;
    if (info.wShowWindow == SW_SHOWMAXIMIZED)
        form->showMaximized();
    else if (info.wShowWindow == SW_SHOWMINNOACTIVE)
        form->showMinimized();
}
#endif

} // namespace

TApplication::TApplication(int argc, char** argv)
    : QApplication(IgnoreArguments(argc, argv), ignoredArgv)
{
    EndOpeningDisplay();
    ReadDecimalSeparator();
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
    if (!mainForm_)
        mainForm_ = created;
    if (created->Visible())
        created->show();
}

void TApplication::Run()
{
#ifdef Q_OS_WIN
    if (mainForm_)
        ApplyShowCommand(mainForm_);
#endif
    exec();
}

void TApplication::HandleException(std::exception_ptr error) noexcept
{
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
    QPointer<QWidget> active = activeWindow();
    QMessageBox box(QMessageBox::Critical, Title(), WithFullStop(message), QMessageBox::Ok, active);
    box.setTextFormat(Qt::PlainText); // a typed "<b>" must show as typed
    box.exec();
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
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}
