// Soak benchmark (run by errorbox_bench.py): the in-use heap after many error boxes, each opened by
// a click on the real Generate button with a refused challenge rating and closed with OK. Prints
// the heap (mallinfo2's uordblks) and the resident set after each count; flat after warm-up means
// an error box costs nothing that outlives it.

#include "application/tapplication.h"
#include "controls/errorbox.h"
#include "window/unit1.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Wyrmtally"));
    application.CreateForm(Form1);
    Form1->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("x"));
    auto* generate = Form1->findChild<QPushButton*>(QStringLiteral("Button1"));

    // Closes each box as soon as it shows, as a click on OK does.
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<ErrorBox*>(QApplication::activeModalWidget()))
            box->OkButton()->click();
    });
    answer.start();

    std::printf("%8s %14s %10s\n", "boxes", "heap in use", "RSS");
    int shown = 0;
    for (const int count : {100, 1000, 10000, 20000}) {
        for (; shown < count; ++shown)
            generate->click();
        const struct mallinfo2 heap = mallinfo2();
        std::printf("%8d %12zu B %7ld KiB\n", count, heap.uordblks, ResidentKiB());
        std::fflush(stdout);
    }
    return 0;
}
