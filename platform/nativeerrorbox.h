#pragma once

#include <QString>

class QWidget;

// The system's own error box, where the windows are native Windows windows: the caption, the
// stop icon, the text and one OK button, modal to `owner` (or to the whole program when there
// is none). It neither scrolls nor is bounded by the screen, so it takes only a message short
// enough to fit; a longer one, and every message elsewhere, goes to ErrorBox. Returns whether
// it showed the message.
bool ShowNativeErrorBox(QWidget* owner, const QString& caption, const QString& text);
