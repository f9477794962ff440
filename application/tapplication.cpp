#include "application/tapplication.h"

#include "accessibility/accessibility.h"
#include "controls/coretext.h"
#include "controls/decimalseparator.h"
#include "controls/dispatch.h"
#include "controls/errorbox.h"
#include "controls/tform.h"
#include "os/system.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <string>
#include <utility>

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
    return ignoredArgc;
}

// What Dispatch catches from a handler: an abort there is silent.
void ShowHandlerError(std::exception_ptr error) noexcept
{
    if (TApplication* application = Application())
        application->ShowError(std::move(error), Abort::Silent);
}

} // namespace

TApplication::TApplication(int argc, char** argv)
    : QApplication(IgnoreArguments(argc, argv), ignoredArgv)
{
    System::UseDesignedStyle();
    InstallAccessibility();
    UseDecimalSymbol(System::DecimalSymbol());
    System::WatchSettingChanges();
    SetErrorDisplay(ShowHandlerError);
}

TApplication::~TApplication()
{
    SetErrorDisplay(nullptr);
    delete errorBox_; // when no window owns it
}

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
        System::ShowMainForm(created, System::StartUpWindowState(), created->Visible());
    } else if (created->Visible()) {
        created->show();
    }
}

void TApplication::Run()
{
    exec();
}

void TApplication::ShowError(std::exception_ptr error, Abort abort) noexcept
{
    // The box takes the input; a press in progress ends when it opens (see TSpinButton).
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    try {
        const std::optional<std::u16string> message = ErrorText(error, abort);
        if (!message)
            return;
        const QString text = QtText(*message);
        QPointer<QWidget> active = activeWindow();
        if (active && !active->isVisible())
            active = nullptr; // such as the box itself, just closed: the system has not caught up
        // With none of ours active, as under a compositor that gives no window the keyboard,
        // the box still belongs to the main window: a box with no parent floats free on Wayland.
        QWidget* owner = active ? active.data() : nullptr;
        if (!owner && mainForm_ && mainForm_->isVisible())
            owner = mainForm_;
        if (System::ShowErrorBox(owner, Title(), text)) {
            if (active)
                active->activateWindow();
            return;
        }
        // One box serves every error; one raised while it is open gets a box of its own,
        // which goes when it closes.
        ErrorBox* box = errorBox_;
        if (box && box->isVisible()) {
            box = new ErrorBox;
            box->setAttribute(Qt::WA_DeleteOnClose);
        } else if (!box) {
            box = errorBox_ = new ErrorBox;
        }
        // The window that was active is active again once the box has closed, whether Run
        // waited for that or returned with the box open.
        connect(
            box, &QDialog::finished, this,
            [active] {
                if (active)
                    active->activateWindow();
            },
            Qt::SingleShotConnection);
        box->Run(Title(), text, owner);
    } catch (...) {
        qCritical("The error box could not be shown");
    }
}

bool TApplication::event(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange)
        UseDecimalSymbol(System::DecimalSymbol());
    return QApplication::event(event);
}

TApplication* Application()
{
    return qobject_cast<TApplication*>(QCoreApplication::instance());
}
