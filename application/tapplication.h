#pragma once

#include "conversions/errortext.h"

#include <QApplication>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

class ErrorBox;
class TForm;

// A hook that Initialize runs when it is set, for code that must run before any form exists.
extern void (*InitProc)();

// The application object: owns the forms, runs the event loop and shows errors.
class TApplication : public QApplication {
    Q_OBJECT
public:
    // The arguments are ignored: the program takes no options, not even Qt's own. The display
    // opens here; main wraps this in the display check (application/displaycheck.h).
    TApplication(int argc, char** argv);
    ~TApplication() override;

    QString Title() const { return applicationName(); }
    void SetTitle(const QString& title) { setApplicationName(title); }

    void Initialize();

    // Creates a form; the first one created becomes the main form. A visible form is shown.
    template <class Form> void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Runs the event loop until the main form closes.
    void Run();

    // The error display: a mouse capture ends, and the text ErrorText gives for `error`, if
    // any, is shown in the system's box where it fits and otherwise in the error box.
    void ShowError(std::exception_ptr error, Abort abort) noexcept;

protected:
    bool event(QEvent* event) override;

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    QPointer<ErrorBox> errorBox_;
};

TApplication* Application();
