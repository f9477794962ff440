#include "application/tapplication.h"
#include "controls/decimalseparator.h"
#include "controls/dispatch.h"
#include "conversions/exceptions.h"

#include "tablerow.h"
#include "widgettest.h"

#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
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
        TextRow("letter gets a full stop", {"Division by zero", "Division by zero."});
        TextRow("quote sorts before the stop", {"Refused: '1/2'", "Refused: '1/2'"});
        TextRow("full stop kept", {"Done.", "Done."});
        TextRow("exclamation sorts before", {"Stop!", "Stop!"});
        TextRow("comma sorts before", {"a,", "a,"});
        TextRow("empty stays empty", {"", ""});
        TextRow("markup is text", {"<b>x</b> <img src=\"y\">", "<b>x</b> <img src=\"y\">."});
    }
    void errorBoxShowsTheMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        const SeenBox box =
            AnswerBoxes([&] { Dispatch([&] { throw EConvertError(message.toStdU16String()); }); });
        QCOMPARE(box.count, 1);
        QCOMPARE(box.title, "Wyrmtally");
        QCOMPARE(box.text, shown);
        QCOMPARE(box.shown, shown);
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

    // Catches an abort at start-up that is dropped: only the event dispatch drops it.
    void startUpErrorsShowAnAbort()
    {
        const SeenBox box = AnswerBoxes([] {
            Application()->ShowError(std::make_exception_ptr(EAbort("Stopped")), Abort::Shown);
        });
        QCOMPARE(box.count, 1);
        QCOMPARE(box.text, "Stopped.");
    }

    // Catches a box that leaves the screen, or loses part of a long message.
    void longMessagesFitTheScreen_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("many words") << QString("word ").repeated(1000).trimmed();
        QTest::newRow("one long word") << QString(5000, u'y');
        QTest::newRow("four million characters") << QString(4000000, u'7');
    }
    void longMessagesFitTheScreen()
    {
        QFETCH(QString, message);
        const SeenBox box =
            AnswerBoxes([&] { Dispatch([&] { throw EConvertError(message.toStdU16String()); }); });
        QCOMPARE(box.count, 1); // OK was clicked
        QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().contains(box.frame),
                 qPrintable(QString("%1,%2 %3x%4")
                                .arg(box.frame.x())
                                .arg(box.frame.y())
                                .arg(box.frame.width())
                                .arg(box.frame.height())));
        QCOMPARE(box.text, message + ".");
        if (message.size() <= 10000) {
            QCOMPARE(box.shown, box.text);
        } else {
            QVERIFY(box.shown.size() < 11000);
            QVERIFY(box.text.startsWith(box.shown.first(5000)));
            QVERIFY(box.text.endsWith(box.shown.last(5000)));
        }
    }

    // Catches a box that offers to minimise or maximise where Qt draws its title bar, or
    // that a screen reader is not told is modal.
    void errorBoxIsAMessageBox()
    {
        ErrorBox box;
        const Qt::WindowFlags flags = box.windowFlags();
        QVERIFY(flags.testFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QAccessible::State state;
        QAccessible::Role role = QAccessible::NoRole;
        QTimer::singleShot(0, &box, [&] {
            QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(&box);
            state = alert->state();
            role = alert->role();
            QTest::mouseClick(box.OkButton(), Qt::LeftButton);
        });
        box.Run("Wyrmtally", "Boom", nullptr);
        QCOMPARE(role, QAccessible::AlertMessage);
        QVERIFY(state.modal);
        QVERIFY(box.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!box.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    }

    // Catches a copy that gives the shortened text, or nothing.
    void copyTakesTheWholeMessage()
    {
        const QString message = QString(20000, u'x') + "!";
        QTimer::singleShot(0, [] {
            auto* box = qobject_cast<ErrorBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
            QTest::mouseClick(box->OkButton(), Qt::LeftButton);
        });
        Dispatch([&] { throw Exception(message.toStdU16String()); });
        QCOMPARE(QGuiApplication::clipboard()->text(), message);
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
    return WidgetTestMain<TApplicationTest>(argc, argv);
}

#include "tapplication_test.moc"
