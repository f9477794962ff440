#include "platform/tbutton.h"

#include "platform/dispatch.h"
#include "platform/tedit.h"

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TButton::Click);
}

void TButton::Click()
{
    if (!handler_)
        return;
    // However the button was pressed (mouse, key, an accessibility action, a click into an
    // inactive window), the field that had the focus has been left, and has clamped, first.
    setFocus(Qt::OtherFocusReason);
    LeaveFields(window(), this);
    Dispatch(handler_);
}
