#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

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

    // The error display for an exception raised while an event was handled.
    void HandleException(std::exception_ptr error) noexcept;
    // Shows an error's message in the modal error box, whatever the error's type.
    void ShowException(std::exception_ptr error) noexcept;
    void ShowException(const std::exception& error);
    void ShowException(const QString& message);

protected:
    bool event(QEvent* event) override;

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

TApplication* Application();
