#include "controls/tedit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QMouseEvent>

#include <limits>
#include <utility>

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // no length limit
}

void TEdit::setParentColor(bool parentColor)
{
    parentColor_ = parentColor;
    ApplyColor();
}

void TEdit::ApplyColor()
{
    if (!parentColor_ || !parentWidget()) {
        setPalette(QPalette());
        return;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, parentWidget()->palette().color(QPalette::Window));
    setPalette(colours);
}

void TEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange && parentColor_)
        ApplyColor();
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    // A field that lost the focus while the window was inactive was never told.
    LeaveFields(window(), this);
    entered_ = true;
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // Where the press landed decides: the mouse press that follows tells.
        enteredByMouse_ = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Coming back to the window or from a menu is not entering the field; the first
        // focus a window gives its first field is.
        if (!leftWithWindow_)
            selectAll();
        break;
    default:
        selectAll();
    }
    leftWithWindow_ = false;
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    enteredByMouse_ = false;
    leftWithWindow_ =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (!leftWithWindow_)
        Leave();
    QLineEdit::focusOutEvent(event);
}

void TEdit::Leave()
{
    if (std::exchange(entered_, false))
        Exited();
}

void LeaveFields(QWidget* window, const QWidget* except)
{
    for (TEdit* field : window->findChildren<TEdit*>())
        if (field != except)
            field->Leave();
}

void TEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (enteredByMouse_ && event->button() != Qt::LeftButton)
        selectAll();
    enteredByMouse_ = false;
}

void TEdit::EnteredByOtherPart()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    else if (enteredByMouse_)
        selectAll();
    enteredByMouse_ = false;
}
