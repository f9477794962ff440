// The yardstick for the start-up benchmark: a plain Qt Widgets window of the calculator's size
// and place, with a few stock widgets and none of the calculator's own code, so the time and
// memory Qt itself needs to map a window can be told apart from what the calculator adds.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QWidget window;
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

    window.show();
    return application.exec();
}
