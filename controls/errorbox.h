#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;

// The modal error box: the error icon, the message as plain text and one OK button. It lies
// within the screen's available area: the message wraps, inside a long word too, and scrolls
// where it is taller than fits; a message too long to lay out at once shows its start and end
// with the middle left out. The shown text can be selected; Ctrl+C copies the whole message.
// The application reuses one box for every error, so an error costs nothing that outlives it.
class ErrorBox : public QDialog {
    Q_OBJECT

public:
    explicit ErrorBox(QWidget* parent = nullptr);

    // Shows `message` over `owner` (the window that was active, or none) until OK is pressed;
    // where the system runs no nested event loop, it returns at once with the box open.
    void Run(const QString& title, const QString& message, QWidget* owner);

    const QString& Message() const { return message_; }
    QString ShownText() const;
    QPushButton* OkButton() const { return ok_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QSize AssumedFrame() const;
    void Fit(const QRect& area, QSize frame);
    void Place(QWidget* owner, const QRect& area, QSize frame);

    QString message_;
    QLabel* icon_;
    QTextEdit* text_;
    QPushButton* ok_;
};
