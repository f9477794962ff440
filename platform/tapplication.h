#pragma once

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
    // The arguments are ignored: the program takes no options, not even Qt's own.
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
    TForm* MainForm() const { return mainForm_; }

    // Runs the event loop until the main form closes.
    void Run();

    // The error display for an exception raised while an event was handled: a mouse capture
    // ends, an abort is dropped, and any other error is shown in the modal error box.
    void HandleException(std::exception_ptr error) noexcept;
    // Shows an error that escaped start-up in the error box as it is, an abort included.
    void ShowException(std::exception_ptr error) noexcept;

protected:
    bool event(QEvent* event) override;

private:
    void AddForm(std::unique_ptr<TForm> form);
    void ShowError(std::exception_ptr error, bool dropAbort) noexcept;
    void ShowMessage(const QString& message);
    void ShowInErrorBox(const QString& text, QWidget* owner);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    QPointer<ErrorBox> errorBox_;
};

TApplication* Application();
