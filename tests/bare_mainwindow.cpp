// A stock Qt main window with one field, none of our code: what a screen reader says on
// switching to it is what it should say on switching to the calculator's window.

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare main window"));
    auto* field = new QLineEdit(QStringLiteral("1"), &window);
    field->setAccessibleName(QStringLiteral("Bare field"));
    window.setCentralWidget(field);
    window.setGeometry(20, 20, 200, 80);
    window.show();
    return application.exec();
}
