#pragma once

// What the widget tests read from the operating system, behind one header: CMake builds
// testsystem_unix.cpp, or windows/testsystem_win.cpp for Windows.

#include <QRect>
#include <QString>

// What a person sees of an error box.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;  // the whole message, as Ctrl+C copies it
    QString shown; // the text on the screen
    QRect frame;
};

// Where the windows are native Windows windows: reads the system's message box this thread
// shows into `seen`, checks it shows the system's stop icon, and presses its one button as a
// click on it would. False when no such box is open, and always elsewhere.
bool AnswerSystemBox(SeenBox& seen);

// Whether the tests run under Wine, whose faces of Windows' names have other widths.
bool UnderWine();

// The widget style the program asks for where Qt's own choice would follow the system's
// version: the Vista style where the windows are native Windows windows; empty elsewhere, where
// Qt's choice stands.
QString DesignedStyle();

// Before the application object: the platform a widget test draws on when the caller names
// none (QT_QPA_PLATFORM unset), so that it runs as is from a shell. The offscreen one, where
// nothing needs a display; under Wine, Windows' own, on the X server the caller gives, since
// the offscreen one finds no fonts there.
void ChooseDefaultPlatform();
