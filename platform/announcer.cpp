/*
 * Sends a message to assistive technology two ways: as a show event for the announcer, only while
 * accessibility is active, and through AnnounceToSystem every time.
 */
#include "platform/announcer.h"

#include "platform/accessibility.h"
#include "platform/systemannouncement.h"

#include <QAccessible>
#include <QWidget>

Announcer::Announcer(QWidget* window) : QObject(window), window_(window)
{
    InstallAccessibility();
}

void Announcer::Announce(const QString& message)
{
    message_ = message;
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    AnnounceToSystem(window_, message);
}
