#include "controls/tbutton.h"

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
    // A click takes the focus, as a mouse press would, however the button was pressed.
    setFocus(Qt::OtherFocusReason);
    handler_();
}
