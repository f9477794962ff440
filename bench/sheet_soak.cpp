// Speed and memory benchmark: the party sheet at its largest, 99 characters against 99 groups,
// edited for a long session. In the real window, on Qt's offscreen platform, each step types
// into a level, a monster count or a CR (Ctrl+A, then a key; each key an edit that runs the
// whole sheet) and now and then pauses long enough for the sheet to be written. Prints the time
// from a key to its results placed (median and worst, per minute), glibc's heap in use and the
// resident set after malloc_trim, and the time of one whole write of the file.
// Run it on a release build: build-dir/bench/sheet_soak [SECONDS, 600 by default]

#include "application/tapplication.h"
#include "controls/tedit.h"
#include "core/sheetformat.h"
#include "sheet/sheetfile.h"
#include "sheet/sheetform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
    QCoreApplication::processEvents();
}

struct Memory {
    double heapMB;
    double residentMB;
};

Memory Measure()
{
    QCoreApplication::processEvents();
    malloc_trim(0);
    const struct mallinfo2 heap = mallinfo2();
    long residentKiB = -1;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            residentKiB = std::stol(line.substr(6));
    return {static_cast<double>(heap.uordblks + heap.hblkhd) / 1e6,
            static_cast<double>(residentKiB) * 1024 / 1e6};
}

SheetFile Largest()
{
    SheetFile sheet;
    for (std::size_t i = 0; i < SheetFormat::MaxRows; ++i)
        sheet.characters.push_back(
            {u"", std::u16string(1, static_cast<char16_t>(u'1' + i % 9)), u"", true});
    for (std::size_t g = 0; g < SheetFormat::MaxRows; ++g)
        sheet.groups.push_back({u"99", g % 2 ? u"0.33" : u"107", u'.'});
    return sheet;
}

TEdit* Named(QWidget* form, const QString& name)
{
    for (TEdit* edit : form->findChildren<TEdit*>())
        if (edit->accessibleName() == name)
            return edit;
    std::fprintf(stderr, "no field %s\n", qPrintable(name));
    std::exit(1);
}

} // namespace

int main(int argc, char* argv[])
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath("party-sheet.json");
    if (!TSheetFile::WriteFile(file, Largest()).isEmpty())
        return 1;
    QElapsedTimer opening;
    opening.start();
    TSheetForm form(file);
    form.show();
    QCoreApplication::processEvents();
    std::printf("opening the 99 x 99 sheet: %lld ms\n", static_cast<long long>(opening.elapsed()));
    QElapsedTimer writing;
    writing.start();
    const QString written = TSheetFile::WriteFile(file, form.Snapshot());
    std::printf("one whole write of its file: %lld ms%s\n",
                static_cast<long long>(writing.elapsed()), written.isEmpty() ? "" : " (failed)");

    const Memory start = Measure();
    std::printf("%6s %8s %10s %10s %10s %10s\n", "minute", "edits", "median ms", "worst ms",
                "heap MB", "RSS MB");
    std::printf("%6s %8s %10s %10s %10.1f %10.1f\n", "start", "", "", "", start.heapMB,
                start.residentMB);
    std::fflush(stdout);
    QElapsedTimer session;
    session.start();
    long edits = 0;
    for (int minute = 1; session.elapsed() < seconds * 1000LL; ++minute) {
        std::vector<double> times;
        const qint64 until = std::min<qint64>(minute * 60'000LL, seconds * 1000LL);
        while (session.elapsed() < until) {
            const long n = edits++;
            const int row = static_cast<int>(n % 99) + 1;
            TEdit* field =
                Named(&form, n % 3 == 0   ? QStringLiteral("Level of character %1").arg(row)
                             : n % 3 == 1 ? QStringLiteral("Count of group %1").arg(row)
                                          : QStringLiteral("CR of group %1").arg(row));
            field->setFocus(Qt::TabFocusReason);
            Key(field, Qt::Key_A, Qt::ControlModifier);
            // A CR now and then refused, so the errors' path runs too.
            const QString text =
                n % 3 == 2 ? QString(n % 4 == 1 ? "x" : "5") : QString::number(1 + n % 9);
            const int key = text == "x" ? Qt::Key_X : Qt::Key_0 + (text[0].unicode() - u'0');
            QElapsedTimer edit;
            edit.start();
            Key(field, key, {}, text);
            times.push_back(static_cast<double>(edit.nsecsElapsed()) / 1e6);
            if (n % 500 == 499) { // a pause: the file is written and the result announced
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < TSheetForm::Pause + 100)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
        }
        std::sort(times.begin(), times.end());
        const Memory now = Measure();
        std::printf("%6d %8zu %10.2f %10.2f %10.1f %10.1f\n", minute, times.size(),
                    times.empty() ? 0 : times[times.size() / 2], times.empty() ? 0 : times.back(),
                    now.heapMB, now.residentMB);
        std::fflush(stdout);
    }
    return 0;
}
