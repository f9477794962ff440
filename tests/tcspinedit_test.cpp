#include "application/tapplication.h"
#include "controls/tcspinedit.h"
#include "controls/tspinbutton.h"

#include "widgettest.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

// The spin edit on its own, in a small window with a second field to move the focus to.
class TCSpinEditTest : public QObject {
    Q_OBJECT

private:
    QWidget* window_ = nullptr;
    TCSpinEdit* spin_ = nullptr;
    QLineEdit* other_ = nullptr;

    TSpinButton* Buttons() const { return spin_->findChild<TSpinButton*>(); }
    QPoint UpPoint() const { return QPoint(Buttons()->width() / 2, 2); }
    QPoint DownPoint() const { return QPoint(Buttons()->width() / 2, Buttons()->height() - 3); }
    void Type(const QString& text)
    {
        spin_->setFocus(Qt::TabFocusReason);
        spin_->selectAll();
        QTest::keyClick(spin_, Qt::Key_Backspace);
        QTest::keyClicks(spin_, text);
    }
    void Paste(const QString& text)
    {
        spin_->setFocus(Qt::TabFocusReason);
        spin_->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(spin_, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void init()
    {
        window_ = new QWidget;
        auto* layout = new QVBoxLayout(window_);
        spin_ = new TCSpinEdit(window_);
        spin_->setMinValue(1);
        spin_->setMaxValue(99);
        spin_->setValue(1);
        other_ = new QLineEdit(window_);
        layout->addWidget(spin_);
        layout->addWidget(other_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_));
    }
    void cleanup() { delete window_; }

    // Catches a read that clamps, or a fallback that leaves unconvertible text in place.
    void readingConvertsAgain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << 1 << "1";
        QTest::newRow("leading zeros") << "007" << 7 << "007";
        QTest::newRow("leading space") << " 5" << 5 << " 5";
        QTest::newRow("trailing space") << "5 " << 1 << "1";
        QTest::newRow("above range, not clamped") << "150" << 150 << "150";
        QTest::newRow("hexadecimal") << "$10" << 16 << "$10";
        QTest::newRow("overflow") << "99999999999" << 1 << "1";
    }
    void readingConvertsAgain()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, shown);
        Paste(text);
        QCOMPARE(spin_->text(), text);
        QCOMPARE(spin_->Value(), value);
        QCOMPARE(spin_->text(), shown);
    }

    // Catches a field that does not clamp when left, or clamps what is already in range.
    void leavingClamps_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("zero") << "0"
                              << "1";
        QTest::newRow("above") << "150"
                               << "99";
        QTest::newRow("negative") << "-5"
                                  << "1";
        QTest::newRow("in range kept as typed") << "07"
                                                << "07";
        QTest::newRow("unconvertible") << "1-"
                                       << "1";
    }
    void leavingClamps()
    {
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Type(typed);
        QCOMPARE(spin_->text(), typed);
        QTest::keyClick(spin_, Qt::Key_Tab);
        QVERIFY(other_->hasFocus());
        QCOMPARE(spin_->text(), left);
    }

    // Catches keys that slip into the field, and Enter or letters being taken as text.
    void refusesKeys()
    {
        Type("1a2 x");
        QCOMPARE(spin_->text(), "12");
        QTest::keyClick(spin_, Qt::Key_Return);
        QTest::keyClick(spin_, Qt::Key_Enter);
        QTest::keyClicks(spin_, "+-.");
        QCOMPARE(spin_->text(), "12+-.");
        QTest::keyClick(spin_, Qt::Key_Backspace);
        QCOMPARE(spin_->text(), "12+-");
        // With Alt too (AltGr on Windows) a key types text, so the filter applies.
        QTest::keyClick(spin_, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(spin_, Qt::Key_Comma, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(spin_->text(), "12+-");
        QTest::keyClick(spin_, Qt::Key_A, Qt::ControlModifier); // select all still works
        QCOMPARE(spin_->selectedText(), "12+-");
    }

    // Catches stepping that passes the ends or disables at them.
    void arrowKeysStepAndStop()
    {
        Type("98");
        QTest::keyClick(spin_, Qt::Key_Up);
        QCOMPARE(spin_->text(), "99");
        QTest::keyClick(spin_, Qt::Key_Up);
        QCOMPARE(spin_->text(), "99");
        Type("2");
        QTest::keyClick(spin_, Qt::Key_Down);
        QTest::keyClick(spin_, Qt::Key_Down);
        QCOMPARE(spin_->text(), "1");
        Type("150");
        QTest::keyClick(spin_, Qt::Key_Down);
        QCOMPARE(spin_->text(), "99");
    }

    // Catches a step that leaves the caret after the new value, so typing appends to it.
    void typingAfterAStepReplacesTheValue_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("up button") << "up button"
                                   << "3"
                                   << "3";
        QTest::newRow("down button at the end") << "down button"
                                                << "7"
                                                << "7";
        QTest::newRow("Up key") << "Up key"
                                << "42"
                                << "42";
    }
    void typingAfterAStepReplacesTheValue()
    {
        QFETCH(QString, how);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        Type(how == "down button" ? "1" : "5");
        if (how == "Up key")
            QTest::keyClick(spin_, Qt::Key_Up);
        else
            QTest::mouseClick(Buttons(), Qt::LeftButton, {},
                              how == "up button" ? UpPoint() : DownPoint());
        QTest::keyClicks(spin_, typed);
        QCOMPARE(spin_->text(), result);
    }

    // Catches a step on press instead of on release, and a release away from the button.
    void buttonStepsOnRelease()
    {
        other_->setFocus();
        QTest::mousePress(Buttons(), Qt::LeftButton, {}, UpPoint());
        QVERIFY(spin_->hasFocus());
        QCOMPARE(spin_->selectedText(), "1"); // entered through the button: whole text
        QCOMPARE(spin_->text(), "1");
        QTest::mouseRelease(Buttons(), Qt::LeftButton, {}, UpPoint());
        QCOMPARE(spin_->text(), "2");
        QTest::mouseClick(Buttons(), Qt::LeftButton, {}, DownPoint());
        QTest::mouseClick(Buttons(), Qt::LeftButton, {}, DownPoint());
        QCOMPARE(spin_->text(), "1");
        QTest::mousePress(Buttons(), Qt::LeftButton, {}, UpPoint());
        QTest::mouseRelease(Buttons(), Qt::LeftButton, {}, QPoint(-20, -20));
        QCOMPARE(spin_->text(), "1");
    }

    // Catches a wrong initial delay or repeat rate, and repeating with the pointer away.
    void holdingRepeats()
    {
        QElapsedTimer clock;
        QList<qint64> steps;
        connect(spin_, &QLineEdit::textChanged, this, [&] { steps << clock.elapsed(); });
        clock.start();
        QTest::mousePress(Buttons(), Qt::LeftButton, {}, UpPoint());
        QTRY_VERIFY_WITH_TIMEOUT(steps.size() >= 3, 5000);
        // Timers fire late under load, never early: the bounds below leave room for that.
        QVERIFY2(steps[0] >= 400 && steps[0] < 700, qPrintable(QString::number(steps[0])));
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = steps[i] - steps[i - 1];
            QVERIFY2(gap >= 95 && gap < 300, qPrintable(QString::number(gap)));
        }
        QTest::mouseMove(Buttons(), QPoint(-20, -20));
        const QString away = spin_->text();
        QTest::qWait(350);
        QCOMPARE(spin_->text(), away);
        QTest::mouseMove(Buttons(), UpPoint());
        QTest::mouseRelease(Buttons(), Qt::LeftButton, {}, UpPoint());
        QVERIFY(spin_->text().toInt() >= away.toInt() + 1);
        disconnect(spin_, &QLineEdit::textChanged, this, nullptr);
    }

    // Catches a repeat that outlives the release it can no longer get.
    void holdingStopsWhenTheReleaseCannotCome_data()
    {
        QTest::addColumn<QString>("interruption");
        for (const char* interruption : {"modal box", "window deactivated", "disabled", "hidden"})
            QTest::newRow(interruption) << interruption;
    }
    void holdingStopsWhenTheReleaseCannotCome()
    {
        QFETCH(QString, interruption);
        QTest::mousePress(Buttons(), Qt::LeftButton, {}, UpPoint());
        QTRY_COMPARE_WITH_TIMEOUT(spin_->text(), "2", 1000);
        QDialog box;
        QWidget other;
        if (interruption == "modal box") {
            box.setModal(true);
            box.show();
        } else if (interruption == "window deactivated") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else if (interruption == "disabled") {
            spin_->setEnabled(false);
        } else {
            spin_->hide();
        }
        const QString stopped = spin_->text();
        QTest::qWait(300);
        box.hide();
        other.hide();
        spin_->setEnabled(true);
        spin_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTest::qWait(300);
        QCOMPARE(spin_->text(), stopped);
    }

    // Catches a press with another button that enters the field without selecting, or steps.
    void otherButtonsEnterWithoutStepping()
    {
        other_->setFocus();
        QTest::mouseClick(Buttons(), Qt::RightButton, {}, UpPoint());
        QVERIFY(spin_->hasFocus());
        QCOMPARE(spin_->selectedText(), "1");
        QCOMPARE(spin_->text(), "1");
    }

    // Catches selection on the wrong kinds of entry.
    void selectsWholeTextWhenEntered()
    {
        spin_->setText("42");
        other_->setFocus();
        QTest::keyClick(other_, Qt::Key_Backtab);
        QVERIFY(spin_->hasFocus());
        QCOMPARE(spin_->selectedText(), "42");
        other_->setFocus();
        QTest::mouseClick(spin_, Qt::LeftButton, {}, QPoint(4, spin_->height() / 2));
        QVERIFY(spin_->hasFocus());
        QCOMPARE(spin_->selectedText(), "");
    }

    // Catches an edit from outside the program that reaches a command unclamped, as a "-"
    // dropped before a 1 once gave a negative share: in a field the user is not working in,
    // a drop, an input method's text and an assistive tool's edits clamp at once, as leaving
    // the field would; in the field being worked in they wait, as typed text does, until it
    // is left.
    void outsideEditsClampUnlessWorkedIn_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("workedIn");
        QTest::addColumn<QString>("result");
        QTest::newRow("drop - before 1") << "drop" << 0 << 0 << "-" << false << "1";
        QTest::newRow("drop 00 after 1") << "drop" << 1 << 1 << "00" << false << "99";
        QTest::newRow("drop 0 before 1, in range as dropped")
            << "drop" << 0 << 0 << "0" << false << "01";
        QTest::newRow("drop letters") << "drop" << 1 << 1 << "x" << false << "1";
        QTest::newRow("drop 00 into the field worked in")
            << "drop" << 1 << 1 << "00" << true << "100";
        QTest::newRow("input method 00") << "input method" << 1 << 1 << "00" << false << "99";
        QTest::newRow("input method 5, in range")
            << "input method" << 1 << 1 << "5" << false << "15";
        QTest::newRow("screen reader sets 0") << "replace" << 0 << 1 << "0" << false << "1";
        QTest::newRow("screen reader sets 150") << "replace" << 0 << 1 << "150" << false << "99";
        QTest::newRow("screen reader inserts -") << "insert" << 0 << 0 << "-" << false << "1";
        QTest::newRow("screen reader deletes all") << "delete" << 0 << 1 << "" << false << "1";
        QTest::newRow("value pattern text -7") << "value text" << 0 << 1 << "-7" << false << "1";
        QTest::newRow("screen reader sets 150 in the field worked in")
            << "replace" << 0 << 1 << "150" << true << "150";
    }
    void outsideEditsClampUnlessWorkedIn()
    {
        QFETCH(QString, path);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, text);
        QFETCH(bool, workedIn);
        QFETCH(QString, result);
        QWidget* focused = workedIn ? static_cast<QWidget*>(spin_) : other_;
        focused->setFocus(Qt::TabFocusReason);
        QVERIFY(focused->hasFocus());
        QCOMPARE(spin_->text(), "1");
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(spin_);
        if (path == "drop") {
            QMimeData data;
            data.setText(text);
            const QRect one = spin_->CharacterRect(0);
            const QPoint at(start == 0 ? one.left() : one.right() + 2, one.center().y());
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(spin_, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(spin_, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(spin_, &drop);
            QVERIFY(drop.isAccepted());
        } else if (path == "input method") {
            spin_->setCursorPosition(start);
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QApplication::sendEvent(spin_, &commit);
        } else if (path == "replace") {
            field->editableTextInterface()->replaceText(start, end, text);
        } else if (path == "insert") {
            field->editableTextInterface()->insertText(start, text);
        } else if (path == "delete") {
            field->editableTextInterface()->deleteText(start, end);
        } else {
            field->setText(QAccessible::Value, text);
        }
        QCOMPARE(spin_->text(), result);
        QVERIFY(focused->hasFocus());
        if (workedIn) {
            QTest::keyClick(spin_, Qt::Key_Tab);
            QCOMPARE(spin_->text(), "99");
        }
    }

    // Catches a clamp on the program's own writes: only edits from outside clamp at once.
    void programWritesAreKept()
    {
        other_->setFocus();
        spin_->setText("0");
        QCOMPARE(spin_->text(), "0");
        QCOMPARE(spin_->Value(), 0);
    }

    // Catches text a screen reader cannot read, review or place: each character must lie in
    // the edit area, after the one before, as wide as a stock line edit makes it.
    void screenReaderReadsTheText()
    {
        Type("150");
        other_->setText("150");
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(spin_);
        QAccessibleTextInterface* text = field->textInterface();
        QVERIFY(text && field->editableTextInterface());
        QCOMPARE(text->text(0, text->characterCount()), "150");
        QCOMPARE(text->text(-5, 50), "150");
        QCOMPARE(text->cursorPosition(), 3);
        QCOMPARE(field->valueInterface()->currentValue().toInt(), 150);
        QAccessibleTextInterface* stock =
            QAccessible::queryAccessibleInterface(other_)->textInterface();
        const QRect editArea(spin_->mapToGlobal(QPoint()), QSize(Buttons()->x(), spin_->height()));
        int after = editArea.left();
        for (int offset = 0; offset < 3; ++offset) {
            const QRect rect = text->characterRect(offset);
            QVERIFY(editArea.contains(rect));
            QVERIFY(rect.left() >= after);
            QCOMPARE(rect.width(), stock->characterRect(offset).width());
            QCOMPARE(text->offsetAtPoint(QPoint(rect.left() + 1, rect.center().y())), offset);
            after = rect.right();
        }
        QVERIFY(text->characterRect(3).isEmpty());
        spin_->setSelection(1, 2);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(QPair(start, end), QPair(1, 3));
        field->editableTextInterface()->replaceText(1, 3, "2");
        QCOMPARE(spin_->text(), "12");
    }
};

int main(int argc, char* argv[])
{
    return WidgetTestMain<TCSpinEditTest>(argc, argv);
}

#include "tcspinedit_test.moc"
