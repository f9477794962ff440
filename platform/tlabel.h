#pragma once

#include <QLabel>
#include <QString>

// A caption that sizes itself to its text, keeping its top-left corner.
class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void setCaption(const QString& caption);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AutoSize();
};
