#include "application/displaycheck.h"

#include "os/system.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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

const char* programName = "wyrmtally";

const char noDisplay[] =
    "%s: no display could be opened: it needs a graphical session (DISPLAY for X11 or "
    "WAYLAND_DISPLAY for Wayland); on a headless machine run it under xvfb-run\n";

// The platform plugins that Qt's last message lists as installed; none when it lists none.
QStringList InstalledPlugins(const QString& fatal)
{
    const QString lead = QStringLiteral("Available platform plugins are: ");
    const qsizetype start = fatal.indexOf(lead);
    if (start < 0)
        return {};
    QString list = fatal.sliced(start + lead.size()).section(u'\n', 0, 0).trimmed();
    if (list.endsWith(u'.'))
        list.chop(1);
    return list.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

bool HasPlugin(const QStringList& installed, const std::string& plugin)
{
    const QString key = QString::fromStdString(plugin);
    for (const QString& name : installed)
        if (name == key || name.startsWith(key + u'-'))
            return true;
    return false;
}

// Whether Qt tried the display's plugin: any, unless QT_QPA_PLATFORM names the ones to try
// ("wayland;xcb", "xcb:option").
bool Tried(const System::AnsweringDisplay& display)
{
    const QString asked = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (asked.isEmpty())
        return true;
    const QString key = QString::fromStdString(display.plugin);
    for (const QString& name : asked.split(u';'))
        if (name.section(u':', 0, 0).startsWith(key))
            return true;
    return false;
}

// What failed: no display at all, or a display that answered while the plugin that speaks to
// it is missing (Qt alone would advise reinstalling the program), or one the plugin could not
// use, where what Qt said is the best clue.
void ExplainFailure(const QString& fatal)
{
    std::vector<System::AnsweringDisplay> displays = System::AnsweringDisplays();
    std::erase_if(displays,
                  [](const System::AnsweringDisplay& display) { return !Tried(display); });
    if (displays.empty()) {
        std::fprintf(stderr, noDisplay, programName);
        return;
    }
    const QStringList installed = InstalledPlugins(fatal);
    for (const System::AnsweringDisplay& display : displays)
        if (!installed.isEmpty() && !HasPlugin(installed, display.plugin)) {
            std::fprintf(stderr,
                         "%s: %s answered, but Qt's platform plugin for it (%s) is not "
                         "installed: install the %s package\n",
                         programName, display.name.c_str(), display.plugin.c_str(),
                         display.package.c_str());
            return;
        }
    std::fprintf(stderr, "%s: %s answered, but no Qt platform plugin could use it; Qt said:\n",
                 programName, displays.front().name.c_str());
    for (const HeldMessage& message : held)
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
    std::fprintf(stderr, "%s\n", qPrintable(fatal.trimmed()));
}

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        ExplainFailure(text);
        std::fflush(stderr);
        // Qt is half set up: leave without running its destructors.
        std::_Exit(EXIT_FAILURE);
    }
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

void BeginOpeningDisplay(const char* program)
{
    programName = program;
    previousHandler = qInstallMessageHandler(HoldMessage);
}

void EndOpeningDisplay()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& message : held) {
        QMessageLogContext context(message.file, message.line, message.function, message.category);
        qt_message_output(message.type, context, message.text);
    }
    held.clear();
}
