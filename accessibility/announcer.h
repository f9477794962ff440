#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Tells a screen reader something to say at once, wherever the focus is: to assistive
// technology it is an announcement of the window where Qt has those, and before that a
// notification of the window, shown anew with each message. It has no look of its own and is
// not among the window's controls, so nothing else presents it.
class Announcer : public QObject {
    Q_OBJECT

public:
    explicit Announcer(QWidget* window, QObject* parent = nullptr);

    QWidget* Window() const { return window_; }
    QString Message() const { return message_; }
    void Announce(const QString& message);

signals:
    // Each message as it goes out, for a form that tells several things over time.
    void Announced(const QString& message);

private:
    void Notify();

    QWidget* window_;
    QString message_;
};
