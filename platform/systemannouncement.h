#pragma once

class QString;
class QWidget;

// What the platform's own accessibility layer needs on top of the accessible notification
// for a message to be spoken. On Windows, the UI Automation bridge of the Qt we build with
// (6.4) passes no notification on, so the message is raised as a UI Automation notification
// of the window; elsewhere the accessible event is enough and this does nothing.
void AnnounceToSystem(QWidget* window, const QString& message);
