#include "controls/tedit.h"

#include "widgettest.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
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
    // Chooses the context menu's item whose text starts with `item`, with the mouse. The menu
    // is asked for as the platform asks on a right click (QTest's click sends no such event).
    void FromMenu(const QString& item)
    {
        const QPoint at = edit_->rect().center();
        QContextMenuEvent ask(QContextMenuEvent::Mouse, at, edit_->mapToGlobal(at));
        QApplication::sendEvent(edit_, &ask);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        for (QAction* action : menu->actions())
            if (action->text().startsWith(item)) {
                QVERIFY2(action->isEnabled(), qPrintable(item));
                // By the keyboard, which reaches the action on every Qt: under Debian 13's
                // Qt 6.8 and the offscreen platform, a click on the open menu triggered nothing.
                for (int i = 0; menu->activeAction() != action && i < menu->actions().size(); ++i)
                    QTest::keyClick(menu, Qt::Key_Down);
                QCOMPARE(menu->activeAction(), action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        QFAIL(qPrintable("no " + item + " in the context menu"));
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

    // Catches a bound that drops the very edit that reached it, so that a mistaken paste, or
    // the key after much editing, cannot be undone.
    void undoKeepsTheLatestStep_data()
    {
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("undone");
        QTest::addColumn<bool>("menu");
        for (const bool menu : {false, true}) {
            const char* way = menu ? "the context menu's Undo" : "Ctrl+Z";
            QTest::addRow("a long paste over the text, %s", way)
                << true << QString(17'000, u'7') << ""
                << "0.42" << menu;
            // The paste stays under the bound; one of the keys after it passes it.
            QTest::addRow("a key after 16,384 characters edited, %s", way)
                << false << QString(16'370, u'7') << QString(10, u'5')
                << "0.42" + QString(16'370, u'7') + QString(9, u'5') << menu;
        }
    }
    void undoKeepsTheLatestStep()
    {
        QFETCH(bool, over);
        QFETCH(QString, pasted);
        QFETCH(QString, typed);
        QFETCH(QString, undone);
        QFETCH(bool, menu);
        QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit_, QStringLiteral("0.42"));
        if (over)
            QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
        Paste(pasted);
        QTest::keyClicks(edit_, typed);
        QCoreApplication::processEvents();
        const QString edited = edit_->text();
        if (menu)
            FromMenu(QLineEdit::tr("&Undo"));
        else
            QTest::keySequence(edit_, QKeySequence::Undo);
        QCOMPARE(edit_->text(), undone);
        // And made again, either way.
        if (menu)
            FromMenu(QLineEdit::tr("&Redo"));
        else
            QTest::keySequence(edit_, QKeySequence::Redo);
        QCOMPARE(edit_->text(), edited);
    }

    // Catches a history that grows without bound (only the latest step outlives a clearing),
    // a clearing that moves the caret or the selection, and one that tells anyone: a screen
    // reader would hear the text read again.
    void longEditsClearTheHistoryUnheard()
    {
        const QString digits(50'000, u'7');
        for (const char16_t digit : {u'8', u'9', u'7'}) {
            edit_->selectAll();
            Paste(QString(50'000, digit));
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

        QCOMPARE(edit_->text(), digits);
        QCOMPARE(edit_->cursorPosition(), 20'000);
        QCOMPARE(edit_->selectionStart(), 20'000);
        QCOMPARE(edit_->selectionLength(), 10'000);
        QCOMPARE(changed.count() + selection.count() + cursor.count(), 0);
        QCOMPARE(heard, std::vector<QAccessible::Event>{});
        // Only the last paste is kept: it is undone, and nothing before it.
        for (int undo = 0; undo < 2; ++undo) {
            QTest::keySequence(edit_, QKeySequence::Undo);
            QCOMPARE(edit_->text(), QString(50'000, u'9'));
        }
        // The history starts afresh: what comes next is undone again.
        QTest::keyClick(edit_, Qt::Key_End);
        QTest::keyClicks(edit_, QStringLiteral("5"));
        QTest::keyClick(edit_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit_->text(), QString(50'000, u'9'));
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
