// Memory benchmark: an evening of long pastes. In the real window, on Qt's offscreen platform,
// each field is entered and given 30 times Ctrl+A, Backspace and Ctrl+V with 10^5 digits on
// the clipboard, then set back to "1": the whole-number field by its clamp on leaving, the
// challenge rating by typing 1 over its text, and a stock QLineEdit (for comparison: Qt's undo
// history unbounded) by setText. Then the same in a second window, each paste made over the
// selected text with no Backspace: the step the history keeps holds both the text removed and
// the text pasted. Prints glibc's heap in use (mallinfo2: the arena's chunks in
// use and the mapped ones) and the resident set after malloc_trim, at the start, after the
// pastes and after "1". Run it on a release build: build-dir/bench/paste_soak

#include "application/tapplication.h"
#include "window/unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int pastes = 30;
constexpr int digits = 100'000;

// A key pressed and released, as a person types it, with the event loop run after it.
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

template <typename SetToOne>
void Soak(const char* name, QLineEdit* field, bool backspace, SetToOne setToOne)
{
    field->setFocus(Qt::TabFocusReason);
    const Memory start = Measure();
    for (int i = 0; i < pastes; ++i) {
        Key(field, Qt::Key_A, Qt::ControlModifier);
        if (backspace)
            Key(field, Qt::Key_Backspace);
        Key(field, Qt::Key_V, Qt::ControlModifier);
    }
    const bool pasted = field->text().size() == digits;
    const Memory full = Measure();
    setToOne(field);
    const Memory one = Measure();
    std::printf("%-18s %8.1f %8.1f %8.1f %+8.1f   %8.1f %8.1f %8.1f%s\n", name, start.heapMB,
                full.heapMB, one.heapMB, one.heapMB - start.heapMB, start.residentMB,
                full.residentMB, one.residentMB,
                pasted && field->text() == QLatin1String("1") ? "" : "   (not as meant)");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.SetTitle(QStringLiteral("Wyrmtally"));
    application.CreateForm(Form1);
    QApplication::clipboard()->setText(QString(digits, u'7'));

    std::printf("%d pastes of %d digits; MB, heap in use: start, pasted, \"1\", growth; then "
                "RSS after malloc_trim\n",
                pastes, digits);
    // Each way in a window of its own, so that no field starts with the room another way left.
    TForm1 second;
    second.show();
    for (TForm1* form : {Form1, &second}) {
        const bool backspace = form == Form1;
        std::printf("%s\n", backspace ? "Ctrl+A, Backspace, Ctrl+V:" : "Ctrl+A, Ctrl+V:");
        form->activateWindow();
        auto* bare = new QLineEdit(form);
        bare->setMaxLength(digits);
        Soak("Party size", form->findChild<QLineEdit*>(QStringLiteral("CSpinEdit1")), backspace,
             [](QLineEdit* field) { Key(field, Qt::Key_Tab); });
        Soak("Challenge rating", form->findChild<QLineEdit*>(QStringLiteral("Edit1")), backspace,
             [](QLineEdit* field) {
                 Key(field, Qt::Key_A, Qt::ControlModifier);
                 Key(field, Qt::Key_1, {}, QStringLiteral("1"));
             });
        Soak("QLineEdit (stock)", bare, backspace,
             [](QLineEdit* field) { field->setText(QStringLiteral("1")); });
    }
    return 0;
}
