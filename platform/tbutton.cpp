#include "platform/tbutton.h"

#include "platform/dispatch.h"

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
    connect(this, &QAbstractButton::clicked, this, &TButton::Click);
}

void TButton::Click()
{
    if (handler_)
        Dispatch(handler_);
}
