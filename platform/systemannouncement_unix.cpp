#include "platform/systemannouncement.h"

// AT-SPI hears the announcer's accessible event as it is.
void AnnounceToSystem(QWidget*, const QString&) {}
