#pragma once

#include <QPushButton>
#include <QString>

#include <functional>

// A push button that is neither default nor cancel: Enter and Esc never click it, Space does.
// Its click runs the handler its form connects (TForm::ConnectClick, which runs it through the
// dispatch); the form description names that handler in OnClick, and the form's tests hold
// the two together.
class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString OnClick READ OnClick WRITE setOnClick)

public:
    explicit TButton(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption) { setText(caption); }
    QString OnClick() const { return onClick_; }
    void setOnClick(const QString& handlerName) { onClick_ = handlerName; }

private:
    friend class TForm; // the one that connects a handler
    void SetClickHandler(std::function<void()> handler) { handler_ = std::move(handler); }

    void Click();

    QString onClick_;
    std::function<void()> handler_;
};
