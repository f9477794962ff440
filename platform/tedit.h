#pragma once

#include <QLineEdit>

// A single-line edit box that selects its whole text when entered other than by a left
// mouse click inside it.
class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)

public:
    explicit TEdit(QWidget* parent = nullptr);

    bool ParentColor() const { return parentColor_; }
    void setParentColor(bool parentColor);
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void setTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The field was entered through a part of it other than its edit area.
    void EnteredByOtherPart();

private:
    void ApplyColor();

    bool parentColor_ = false;
    bool enteredByMouse_ = false;
    bool leftWithWindow_ = false;
};
