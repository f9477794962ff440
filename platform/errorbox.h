#pragma once

#include <QString>

class QWidget;

// The modal error box: the text, the caption, the stop icon and a single OK button, on the
// monitor of `owner`, with the program's other windows disabled while it is open. Where the
// windows are native Windows windows it is the system's own message box.
void ShowErrorBox(QWidget* owner, const QString& caption, const QString& text);
