#pragma once

#include <QLabel>
#include <QString>

// A caption that sizes itself to its text, keeping its top-left corner.
// A Decoration caption is for the eye only: what it says is already in the accessible name of
// its buddy, so assistive technology reads it as that name, or skips it when it has no buddy.
// The property must come first in a form description: the caption's accessible interface is
// made at its first accessibility event and kept.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool Decoration READ Decoration WRITE setDecoration)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TLabel(QWidget* parent = nullptr);

    bool Decoration() const { return decoration_; }
    void setDecoration(bool decoration) { decoration_ = decoration; }
    QString Caption() const { return text(); }
    void setCaption(const QString& caption);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AutoSize();

    bool decoration_ = false;
};
