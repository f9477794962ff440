#include "controls/tedit.h"

#include "widgettest.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace {

std::vector<QAccessible::Event> heard;

void Hear(QAccessibleEvent* event)
{
    heard.push_back(event->type());
}

} // namespace

// The edit box on its own, as the challenge-rating field is one.
class TEditTest : public QObject {
    Q_OBJECT

private:
    QWidget* window_ = nullptr;
    TEdit* edit_ = nullptr;

    void Paste(const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit_, Qt::Key_V, Qt::ControlModifier);
    }

private slots:
    void init()
    {
        window_ = new QWidget;
        auto* layout = new QVBoxLayout(window_);
        edit_ = new TEdit(window_);
        edit_->setText(QStringLiteral("1"));
        layout->addWidget(edit_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        edit_->setFocus(Qt::TabFocusReason);
        edit_->setCursorPosition(1);
    }
    void cleanup() { delete window_; }

    // Catches a bound so tight, or a count so loose, that ordinary edits lose their undo.
    void undoTakesBackOrdinaryEdits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("edited");
        QTest::newRow("typed") << "2.5" << false << "12.5";
        QTest::newRow("pasted") << "0.125" << true << "10.125";
    }
    void undoTakesBackOrdinaryEdits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, edited);
        // Much typed and taken back before, which the history has kept.
        for (int i = 0; i < 200; ++i) {
            QTest::keyClicks(edit_, QStringLiteral("0.333"));
            for (int j = 0; j < 5; ++j)
                QTest::keyClick(edit_, Qt::Key_Backspace);
        }
        QCoreApplication::processEvents();
        QVERIFY(edit_->isUndoAvailable());
        if (pasted)
            Paste(typed);
        else
            QTest::keyClicks(edit_, typed);
        QCoreApplication::processEvents();
        QCOMPARE(edit_->text(), edited);
        QTest::keyClick(edit_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit_->text(), QStringLiteral("1"));
    }

    // Catches a history that grows without bound, a clearing that moves the caret or the
    // selection, and one that tells anyone: a screen reader would hear the text read again.
    void longEditsClearTheHistoryUnheard()
    {
        const QString digits(50'000, u'7');
        for (int i = 0; i < 3; ++i) {
            edit_->selectAll();
            Paste(digits);
        }
        // The caret inside, with a stretch selected leftwards from it.
        edit_->setSelection(30'000, -10'000);
        QSignalSpy changed(edit_, &QLineEdit::textChanged);
        QSignalSpy selection(edit_, &QLineEdit::selectionChanged);
        QSignalSpy cursor(edit_, &QLineEdit::cursorPositionChanged);
        // Qt hands its events to a handler whether or not a screen reader listens from 6.8 on;
        // before, only while one does, which the headless platform never has.
        heard.clear();
        const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(Hear);
        QCoreApplication::processEvents();
        QAccessible::installUpdateHandler(before);

        QVERIFY(!edit_->isUndoAvailable());
        QCOMPARE(edit_->text(), digits);
        QCOMPARE(edit_->cursorPosition(), 20'000);
        QCOMPARE(edit_->selectionStart(), 20'000);
        QCOMPARE(edit_->selectionLength(), 10'000);
        QCOMPARE(changed.count() + selection.count() + cursor.count(), 0);
        QCOMPARE(heard, std::vector<QAccessible::Event>{});
        // The history starts afresh: what comes next is undone again.
        QTest::keyClick(edit_, Qt::Key_End);
        QTest::keyClicks(edit_, QStringLiteral("5"));
        QTest::keyClick(edit_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit_->text(), digits);
    }

    // Catches a field of a large form that keeps every visit's history (memory growing over an
    // evening), or one that forgets it loudly or while still being edited: left, it forgets,
    // with the text as it was and nothing told; a field not asked to keeps its undo.
    void leavingForgetsTheHistoryWhereAsked_data()
    {
        QTest::addColumn<bool>("forgets");
        QTest::newRow("asked") << true;
        QTest::newRow("not asked") << false;
    }
    void leavingForgetsTheHistoryWhereAsked()
    {
        QFETCH(bool, forgets);
        edit_->SetForgetsHistoryOnLeave(forgets);
        auto* other = new TEdit(window_);
        window_->layout()->addWidget(other);
        other->show();
        QTest::keyClicks(edit_, QStringLiteral("23"));
        QVERIFY(edit_->isUndoAvailable());
        QSignalSpy changed(edit_, &QLineEdit::textChanged);
        QTest::keyClick(edit_, Qt::Key_Tab);
        QVERIFY(other->hasFocus());
        QCOMPARE(edit_->text(), QStringLiteral("123"));
        QCOMPARE(edit_->isUndoAvailable(), !forgets);
        QCOMPARE(changed.count(), 0);
    }
};

int main(int argc, char* argv[])
{
    return WidgetTestMain<TEditTest>(argc, argv);
}

#include "tedit_test.moc"
