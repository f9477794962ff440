/*
 * Holds back Qt's log messages between BeginOpeningDisplay and EndOpeningDisplay, and turns a
 * fatal one into a plain hint about the display and a failing exit. The others wait in held until
 * the end call replays them in order. The calls form a pair, begin first, since previousHandler
 * carries the old handler across.
 */
#include "platform/displaycheck.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct HeldMessage {
    QtMsgType type;
    // The context's strings are literals or category names that live as long as the program.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;
std::vector<HeldMessage> held;

const char noDisplay[] =
    "wyrmtally: no display could be opened: it needs a graphical session (DISPLAY for X11 or "
    "WAYLAND_DISPLAY for Wayland); on a headless machine run it under xvfb-run\n";

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(noDisplay, stderr);
        std::fflush(stderr);
        // Qt is half set up: leave without running its destructors.
        std::_Exit(EXIT_FAILURE);
    }
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

void BeginOpeningDisplay()
{
    previousHandler = qInstallMessageHandler(HoldMessage);
}

void EndOpeningDisplay()
{
    // The old handler must be back before the replay: otherwise each message would return to
    // HoldMessage, which would grow held while the loop walks it.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : held) {
        QMessageLogContext context(message.file, message.line, message.function, message.category);
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}
