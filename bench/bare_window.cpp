// The yardstick for the start-up benchmark: a plain Qt Widgets window of the calculator's size
// and place, with a few stock widgets and none of the calculator's own code, so the time and
// memory Qt itself needs to map a window can be told apart from what the calculator adds.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#ifdef __EMSCRIPTEN__
#include <QTimer>

#include <emscripten.h>
#endif

int main(int argc, char* argv[])
{
#ifdef __EMSCRIPTEN__
    // As the calculator's page does: main returns to the page, which runs the event loop, so
    // the application and the window live on after it.
    auto& application = *new QApplication(argc, argv);
    auto& window = *new QWidget;
#else
    QApplication application(argc, argv);
    QWidget window;
#endif
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setGeometry(388, 336, 284, 147);

    auto* name = new QLabel(QStringLiteral("Name:"), &window);
    name->setGeometry(24, 8, 60, 13);
    auto* field = new QLineEdit(QStringLiteral("1"), &window);
    field->setGeometry(24, 24, 105, 22);
    auto* result = new QLabel(QStringLiteral("Result:"), &window);
    result->setGeometry(144, 8, 60, 13);
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    button->setGeometry(24, 104, 105, 25);

#ifdef __EMSCRIPTEN__
    // At its size rather than full screen, and the calculator's mark once the first frame has
    // been drawn.
    window.setVisible(true);
    QTimer::singleShot(0, &window, [] {
        emscripten_run_script("requestAnimationFrame(() => requestAnimationFrame(() =>"
                              " performance.mark('wyrmtally-ready')))");
    });
    static_cast<void>(application);
    return 0;
#else
    window.show();
    return application.exec();
#endif
}
