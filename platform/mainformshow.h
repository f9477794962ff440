#pragma once

#include <Qt>

class QWidget;

// Shows the application's main form in the state the program was started in. Where the
// system gives each program one button on its taskbar and the application's title names it
// (Windows), the button belongs to a window of the application's own, which owns the form;
// elsewhere the form is the program's window as it is.
void ShowMainForm(QWidget* form, Qt::WindowStates state, bool visible);

// The main form's share of the system's messages, for the form's nativeEvent: true when one was
// handled here, with its result.
bool MainFormMessage(QWidget* form, void* message, qintptr* result);
