#include "accessibility/announcer.h"

#include "os/system.h"

#include <QAccessible>
#include <QWidget>
#include <QtGlobal>

Announcer::Announcer(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

void Announcer::Announce(const QString& message)
{
    message_ = message;
    Notify();
    emit Announced(message_);
}

// The one place that knows how a message reaches assistive technology.
void Announcer::Notify()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Qt's own announcement: AT-SPI's Announcement signal, UI Automation's notification. It
    // comes from the window, which every screen reader knows; it interrupts, since the user
    // has just asked for the results.
    if (QAccessible::isActive()) {
        QAccessibleAnnouncementEvent announcement(window_, message_);
        announcement.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
        QAccessible::updateAccessibility(&announcement);
    }
    // Where Qt's bridge passes the announcement on to no one (a browser page).
    System::Announce(window_, message_);
#else
    // Before Qt had announcements: the notification is shown anew, and a screen reader reads a
    // notification that appears. Qt's UI Automation bridge passes that event on to no one, so
    // there the system is told itself.
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    System::Announce(window_, message_);
#endif
}
