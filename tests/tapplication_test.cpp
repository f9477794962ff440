#include "conversions/decimalseparator.h"
#include "conversions/exceptions.h"
#include "platform/dispatch.h"
#include "platform/tapplication.h"

#include "widgettest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>

#include <stdexcept>

namespace {

bool hookRan = false;

void Hook()
{
    hookRan = true;
}

} // namespace

// The application object: its error display, its start-up hook, its reading of the locale.
class TApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Application()->SetTitle("Wyrmtally"); }

    // Catches a wrong full-stop rule, a lost message, or a box that is not the error box.
    void errorBoxShowsTheMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a full stop") << "Division by zero"
                                                 << "Division by zero.";
        QTest::newRow("quote sorts after the stop") << "'x' is not a valid floating point value"
                                                    << "'x' is not a valid floating point value.";
        QTest::newRow("full stop kept") << "Done."
                                        << "Done.";
        QTest::newRow("exclamation sorts before") << "Stop!"
                                                  << "Stop!";
        QTest::newRow("comma sorts before") << "a,"
                                            << "a,";
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("markup is text") << "<b>x</b> <img src=\"y\">"
                                        << "<b>x</b> <img src=\"y\">.";
    }
    void errorBoxShowsTheMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const SeenBox box = AnswerBoxes([&] { Dispatch([&] { throw EConvertError(message); }); });
        QCOMPARE(box.count, 1);
        QCOMPARE(box.title, "Wyrmtally");
        QCOMPARE(box.text, shown);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.format, Qt::PlainText);
    }

    // Catches an abort that is shown, and standard exceptions that are not.
    void abortIsSilentOthersShown()
    {
        QCOMPARE(AnswerBoxes([] { Dispatch([] { throw EAbort("quiet"); }); }).count, 0);
        const SeenBox standard =
            AnswerBoxes([] { Dispatch([] { throw std::overflow_error("Too many XP"); }); });
        QCOMPARE(standard.text, "Too many XP.");
        QCOMPARE(AnswerBoxes([] { Dispatch([] { throw 42; }); }).count, 1);
    }

    // Catches a mouse capture that outlives the error.
    void errorReleasesTheMouse()
    {
        QLineEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.grabMouse();
        QCOMPARE(QWidget::mouseGrabber(), &window);
        AnswerBoxes([] { Dispatch([] { throw EAbort("quiet"); }); });
        QCOMPARE(QWidget::mouseGrabber(), nullptr);
    }

    // Catches a window left inactive after the box closes.
    void activeWindowComesBack()
    {
        QLineEdit window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        AnswerBoxes([] { Dispatch([] { throw Exception("Boom"); }); });
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        QTest::keyClicks(&window, "ok");
        QCOMPARE(window.text(), "ok");
    }

    // Catches a hook that is not run, or run when none is registered.
    void initializeRunsTheHook()
    {
        Application()->Initialize();
        QVERIFY(!hookRan);
        InitProc = Hook;
        Application()->Initialize();
        InitProc = nullptr;
        QVERIFY(hookRan);
    }

    // Catches a separator that is not read again when the system announces a change.
    void localeChangeRereadsSeparator()
    {
        const QChar system = DecimalSeparator();
        SetDecimalSeparator(system == u',' ? u'.' : u',');
        QEvent changed(QEvent::LocaleChange);
        QCoreApplication::sendEvent(Application(), &changed);
        QCOMPARE(DecimalSeparator(), system);
    }
};

int main(int argc, char* argv[])
{
    TApplication application(argc, argv);
    TApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tapplication_test.moc"
