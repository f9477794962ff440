/*
 * Sets the window state before showing the form, and handles no native messages.
 */
#include "platform/mainformshow.h"

#include <QWidget>

void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible)
{
    form->setWindowState(state);
    if (visible)
        form->show();
}

bool MainFormMessage(QWidget*, void*, qintptr*)
{
    return false;
}
