#include "accessibility/announcer.h"
#include "application/tapplication.h"
#include "controls/dispatch.h"
#include "controls/tbutton.h"
#include "controls/tcspinedit.h"
#include "controls/tedit.h"
#include "controls/tlabel.h"
#include "controls/tpanel.h"
#include "core/generate.h"
#include "os/system.h"
#include "window/unit1.h"

#include "tablerow.h"
#include "widgettest.h"
#include "windowtexts.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QFontInfo>
#include <QScrollBar>
#include <QTest>

#include <memory>

// The main form as built from its description, driven with real key and mouse events.
class TForm1Test : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    template <class T> T* Control(const char* name) const
    {
        auto* control = form_->findChild<T*>(name);
        if (!control)
            qFatal("no control %s", name);
        return control;
    }
    TCSpinEdit* Spin(int n) const
    {
        return Control<TCSpinEdit>(QByteArray("CSpinEdit") + QByteArray::number(n));
    }
    TEdit* Cr() const { return Control<TEdit>("Edit1"); }
    TButton* Generate() const { return Control<TButton>("Button1"); }
    QString Total() const { return Control<TPanel>("Panel1")->Caption(); }
    QString Each() const { return Control<TPanel>("Panel2")->Caption(); }

    // Tabs into a field as a person would, which selects its text, and types over it.
    static void TypeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void Fill(const QString& party, const QString& level, const QString& monsters,
              const QString& cr)
    {
        TypeInto(Spin(1), party);
        TypeInto(Spin(2), level);
        TypeInto(Spin(3), monsters);
        TypeInto(Cr(), cr);
    }
    SeenBox ClickGenerate()
    {
        return AnswerBoxes([this] { QTest::mouseClick(Generate(), Qt::LeftButton); });
    }

private slots:
    void init()
    {
        form_ = std::make_unique<TForm1>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }
    void cleanup() { form_.reset(); }

    // Catches a form description that lost a setting or a control. Its texts and places are
    // window_texts_test's.
    void startsAsDesigned()
    {
        // Generate reads the fields by the core's rules for them, so the form's must agree.
        for (int n = 1; n <= 3; ++n) {
            QCOMPARE(Spin(n)->text(), "1");
            QCOMPARE(Spin(n)->MinValue(), WholeNumberField.MinValue());
            QCOMPARE(Spin(n)->MaxValue(), WholeNumberField.MaxValue());
            QCOMPARE(Spin(n)->Increment(), WholeNumberField.Increment());
            QCOMPARE(Spin(n)->EditorEnabled(), WholeNumberField.EditorEnabled());
        }
        QCOMPARE(Cr()->text(), "1");
        QCOMPARE(Total(), "");
        QCOMPARE(Each(), "");
        // The first field has the focus with its text selected, ready to type over.
        QCOMPARE(QApplication::focusWidget(), Spin(1));
        QCOMPARE(Spin(1)->selectedText(), "1");
        // The description's wiring names the handler the form connects; a click runs it.
        QCOMPARE(Generate()->OnClick(), "Button1Click");
        QCOMPARE(ClickGenerate().count, 0);
        QCOMPARE(Total(), "300");
        const QList<QSize> iconSizes = form_->windowIcon().availableSizes();
        for (const int side : {16, 32, 48})
            QVERIFY2(iconSizes.contains(QSize(side, side)), "window icon missing a size");
    }

    // Catches a caption too wide for its place in the face used, or one that overlaps
    // another control. Where each control sits is window_texts_test's.
    void captionsFitTheirPlaces_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& name : Design().texts.keys())
            if (name.startsWith("Label"))
                QTest::newRow(qPrintable(name)) << name;
    }
    void captionsFitTheirPlaces()
    {
        QFETCH(QString, name);
        auto* label = Control<TLabel>(name.toLatin1());
        // Sized to its text, inside the window, over no other control.
        QCOMPARE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
        QVERIFY(label->geometry().right() < form_->width());
        for (auto* other :
             label->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            QVERIFY2(other == label || !other->geometry().intersects(label->geometry()),
                     qPrintable(other->objectName()));
    }

    // Catches the designed face missing with no explicit fallback of the same widths.
    void fontFallsBackToTheDesignedWidths()
    {
        const QFontInfo face(Control<TLabel>("Label10")->font());
        QCOMPARE(face.pixelSize(), 11);
        QVERIFY2(face.family() == "MS Sans Serif" || face.family() == "Liberation Sans",
                 qPrintable(face.family()));
    }

    // Catches a wrong reading order, wrong arithmetic, or a panel written with the wrong value.
    void generateShowsTotalAndShare_data()
    {
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("monsters");
        QTest::addColumn<QString>("cr");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("each");
        TextRow("initial texts", {"1", "1", "1", "1", "300", "300"});
        TextRow("party of four", {"4", "5", "1", "5", "1500", "375"});
        TextRow("share truncates", {"7", "1", "2", "1", "600", "85"});
        TextRow("third", {"3", "1", "1", "0.33", "99", "33"});
        TextRow("single precision", {"1", "2", "1", "0.9", "269", "269"});
        TextRow("just above four is four", {"1", "1", "1", "4.0000001", "1362", "1362"});
        TextRow("largest", {"1", "1", "99", "99", "1680144444", "1680144444"});
        TextRow("clamped on leaving", {"0", "150", "1", "1", "1", "1"});
        TextRow("spaces and lone point", {"2", "1", "1", "  .  ", "1", "0"});
    }
    void generateShowsTotalAndShare()
    {
        QFETCH(QString, party);
        QFETCH(QString, level);
        QFETCH(QString, monsters);
        QFETCH(QString, cr);
        QFETCH(QString, total);
        QFETCH(QString, each);
        Fill(party, level, monsters, cr);
        QCOMPARE(ClickGenerate().count, 0);
        QCOMPARE(Total(), total);
        QCOMPARE(Each(), each);
        QCOMPARE(ClickGenerate().count, 0); // the same inputs give the same texts
        QCOMPARE(Total(), total);
        QCOMPARE(Each(), each);
    }

    // Catches a share that does not follow the party size, or a total that does.
    void partySizeChangesOnlyTheShare()
    {
        Fill("1", "1", "2", "1");
        ClickGenerate();
        TypeInto(Spin(1), "7");
        ClickGenerate();
        QCOMPARE(Total(), "600");
        QCOMPARE(Each(), "85");
    }

    // Catches a refusal that changes a panel, shows markup, or leaves the window unusable.
    void refusedInputShowsTheErrorBox_data()
    {
        QTest::addColumn<QString>("cr");
        QTest::addColumn<QString>("monsters");
        QTest::addColumn<QString>("message");
        TextRow("letter", {"x", "1", "'x' is not a valid floating point value."});
        TextRow("empty", {"", "1", "'' is not a valid floating point value."});
        TextRow("markup", {"<b>x</b>", "1", "'<b>x</b>' is not a valid floating point value."});
        TextRow("image", {"<img src=\"a.png\">", "1",
                          "'<img src=\"a.png\">' is not a valid floating point value."});
        TextRow("beyond single",
                {"1e39", "1", "The challenge rating is too large or not a number."});
        TextRow("total beyond 32 bits",
                {"108", "99",
                 "The encounter's total XP is out of range: 22083174 XP times 99 does not fit a "
                 "whole number."});
    }
    void refusedInputShowsTheErrorBox()
    {
        QFETCH(QString, cr);
        QFETCH(QString, monsters);
        QFETCH(QString, message);
        Fill("1", "1", monsters, cr);
        const SeenBox box = ClickGenerate();
        QCOMPARE(box.count, 1);
        QCOMPARE(box.title, TableText("Application"));
        QCOMPARE(box.text, message);
        QCOMPARE(box.shown, message);
        QCOMPARE(Total(), "");
        QCOMPARE(Each(), "");
        QCOMPARE(Cr()->text(), cr);
        // The window goes on working.
        QTRY_COMPARE(QApplication::activeWindow(), form_.get());
        Fill("1", "1", "1", "2");
        QCOMPARE(ClickGenerate().count, 0);
        QCOMPARE(Total(), "600");
    }

    // Catches reads out of order: a read can rewrite its field, and an error stops the run.
    // The window clamps fields before a click, so these texts reach Generate directly.
    void generateReadsInOrder_data()
    {
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("monsters");
        QTest::addColumn<QString>("cr");
        QTest::addColumn<QStringList>("fieldsAfter");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("message");
        QTest::newRow("level read before the refused rating")
            << "1"
            << "abc"
            << "zz"
            << "x" << QStringList{"1", "1", "zz", "x"} << ""
            << "'x' is not a valid floating point value.";
        QTest::newRow("total shown before the share fails")
            << "0"
            << "1"
            << "zz"
            << "1" << QStringList{"0", "1", "1", "1"} << "300"
            << "Division by zero.";
    }
    void generateReadsInOrder()
    {
        QFETCH(QString, party);
        QFETCH(QString, level);
        QFETCH(QString, monsters);
        QFETCH(QString, cr);
        QFETCH(QStringList, fieldsAfter);
        QFETCH(QString, total);
        QFETCH(QString, message);
        Spin(1)->setText(party);
        Spin(2)->setText(level);
        Spin(3)->setText(monsters);
        Cr()->setText(cr);
        const SeenBox box =
            AnswerBoxes([this] { Dispatch([this] { form_->Button1Click(nullptr); }); });
        QCOMPARE(box.count, 1);
        QCOMPARE(box.text, message);
        const QStringList fields = {Spin(1)->text(), Spin(2)->text(), Spin(3)->text(),
                                    Cr()->text()};
        QCOMPARE(fields, fieldsAfter);
        QCOMPARE(Total(), total);
        QCOMPARE(Each(), "");
    }

    // Catches a way of pressing Generate that reads a field before it has been left: only a
    // mouse click and Tab move the focus the way Qt reports to the field.
    void everyWayToGenerateLeavesTheField_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("each");
        QTest::addColumn<QString>("left");
        for (const char* way : {"mouse", "space", "accessibility", "inactive window"}) {
            QTest::addRow("%s, 150", way) << way << "150"
                                          << "3"
                                          << "99";
            QTest::addRow("%s, 0", way) << way << "0"
                                        << "300"
                                        << "1";
            QTest::addRow("%s, abc", way) << way << "abc"
                                          << "300"
                                          << "1";
        }
    }
    void everyWayToGenerateLeavesTheField()
    {
        QFETCH(QString, way);
        QFETCH(QString, typed);
        QFETCH(QString, each);
        QFETCH(QString, left);
        TypeInto(Spin(1), typed);
        QWidget other;
        const SeenBox box = AnswerBoxes([&] {
            if (way == "space") {
                for (int tabs = 0; tabs < 4; ++tabs)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(Generate(), Qt::Key_Space);
            } else if (way == "accessibility") {
                auto* press = QAccessible::queryAccessibleInterface(Generate())->actionInterface();
                press->doAction(QAccessibleActionInterface::pressAction());
                QTRY_VERIFY(!Total().isEmpty()); // the press clicks after a short delay
            } else {
                if (way == "inactive window") {
                    other.show();
                    other.activateWindow();
                    QVERIFY(QTest::qWaitForWindowActive(&other));
                }
                QTest::mouseClick(Generate(), Qt::LeftButton);
            }
        });
        QCOMPARE(box.count, 0);
        QCOMPARE(Total(), "300");
        QCOMPARE(Each(), each);
        QCOMPARE(Spin(1)->text(), left);
    }

    // Catches a length limit on the challenge rating.
    void challengeRatingTakesAnyLength()
    {
        const QString digits(40000, u'1');
        Cr()->setText(digits);
        QCOMPARE(Cr()->text(), digits);
    }

    // Catches Enter or Esc reaching Generate from any field or from the button itself.
    void enterAndEscRunNothing()
    {
        for (QWidget* field : {static_cast<QWidget*>(Spin(1)), static_cast<QWidget*>(Spin(2)),
                               static_cast<QWidget*>(Spin(3)), static_cast<QWidget*>(Cr()),
                               static_cast<QWidget*>(Generate())}) {
            field->setFocus(Qt::TabFocusReason);
            QTest::keyClick(field, Qt::Key_Return);
            QTest::keyClick(field, Qt::Key_Enter);
            QTest::keyClick(field, Qt::Key_Escape);
        }
        QCOMPARE(Total(), "");
        QCOMPARE(form_->isVisible(), true);
    }

    // Catches a wrong tab order, a panel taking focus, or Space not pressing Generate.
    void keyboardAlone()
    {
        Spin(1)->setFocus(Qt::TabFocusReason);
        const QList<QWidget*> order = {Spin(2), Spin(3), Cr(), Generate(), Spin(1)};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClicks(Spin(1), "4");
        for (int tabs = 0; tabs < 4; ++tabs)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Generate());
        const SeenBox box = AnswerBoxes([this] { QTest::keyClick(Generate(), Qt::Key_Space); });
        QCOMPARE(box.count, 0);
        QCOMPARE(Total(), "300");
        QCOMPARE(Each(), "75");
    }

    // Catches controls that assistive technology cannot name or read.
    void accessibleNamesAndValues()
    {
        const QList<QPair<QWidget*, QString>> inputs = {{Spin(1), "Party size"},
                                                        {Spin(2), "Party level"},
                                                        {Spin(3), "Monster count"},
                                                        {Cr(), "Challenge rating"}};
        for (const auto& [input, name] : inputs)
            QCOMPARE(QAccessible::queryAccessibleInterface(input)->text(QAccessible::Name), name);
        QAccessibleInterface* spin = QAccessible::queryAccessibleInterface(Spin(2));
        QCOMPARE(spin->role(), QAccessible::SpinBox);
        TypeInto(Spin(2), "7");
        QCOMPARE(spin->valueInterface()->currentValue().toInt(), 7);
        QCOMPARE(spin->valueInterface()->maximumValue().toInt(), 99);
        QCOMPARE(spin->text(QAccessible::Value), "7");

        ClickGenerate();
        const QList<QPair<const char*, QString>> panels = {{"Panel1", TableText("Label7")},
                                                           {"Panel2", TableText("Label8")}};
        for (const auto& [name, label] : panels) {
            TPanel* panel = Control<TPanel>(name);
            QAccessibleInterface* result = QAccessible::queryAccessibleInterface(panel);
            QCOMPARE(result->text(QAccessible::Name), panel->Caption());
            const auto labels = result->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.first().first->text(QAccessible::Name), label);
            QAccessibleTextInterface* text = result->textInterface();
            QCOMPARE(text->text(0, text->characterCount()), panel->Caption());
        }
    }

    // Catches a main window that assistive tools take for a pane inside some other window:
    // it reads as a window, named by its caption, with the controls inside it.
    void theFormReadsAsAWindow()
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), TableText("Form1"));
        QVERIFY(window->childCount() > 0);
        QAccessibleInterface* up = QAccessible::queryAccessibleInterface(Spin(1));
        while (up && up->object() != form_.get())
            up = up->parent();
        QVERIFY(up);
        QCOMPARE(up->role(), QAccessible::Window);
    }

    // Catches results a blind user does not hear, or hears before pressing anything or after
    // a press that shows nothing: the window's notification carries what the panels show.
    void generateAnnouncesTheResults()
    {
        Announcer* announcer = form_->findChild<Announcer*>();
        QVERIFY(announcer);
        QAccessibleInterface* notification = QAccessible::queryAccessibleInterface(announcer);
        QCOMPARE(notification->role(), QAccessible::Notification);
        QCOMPARE(notification->text(QAccessible::Name), QString());
        Fill("4", "5", "2", "5");
        ClickGenerate();
        QTRY_COMPARE(notification->text(QAccessible::Name), ResultsSaid("3000", "750"));
        QCOMPARE(notification->parent()->object(), form_.get());
        TypeInto(Cr(), "x");
        TypeInto(Spin(1), "2");
        QCOMPARE(ClickGenerate().count, 1);
        QTest::qWait(20);
        QCOMPARE(notification->text(QAccessible::Name), ResultsSaid("3000", "750"));
    }

    // Catches results a screen reader's review of the screen cannot find: each character of a
    // panel lies inside it, in order, where the centred caption is drawn.
    void panelCharactersLieWhereDrawn()
    {
        ClickGenerate();
        TPanel* panel = Control<TPanel>("Panel1");
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(panel)->textInterface();
        const QRect area(panel->mapToGlobal(QPoint()), panel->size());
        const QRect first = text->characterRect(0);
        const QRect last = text->characterRect(text->characterCount() - 1);
        const auto shown = [&] {
            const auto box = [](const QRect& r) {
                return QString("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            return QString("first %1, last %2, panel %3").arg(box(first), box(last), box(area));
        };
        QVERIFY2(area.contains(first) && area.contains(last) && first.right() < last.left(),
                 qPrintable(shown()));
        // Centred: as much room on the left of the caption as on its right.
        QVERIFY(qAbs((first.left() - area.left()) - (area.right() - last.right())) <= 2);
        QVERIFY(text->characterRect(text->characterCount()).isEmpty());
        QCOMPARE(text->offsetAtPoint(last.center()), text->characterCount() - 1);
    }

    // Catches captions that crowd a screen reader's review: a block caption is hidden, and a
    // field's short caption reads as the field's name.
    void captionsReadAsTheNamesTheyStandFor_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reads");
        QTest::newRow("Party:") << "Label1" << QString();
        QTest::newRow("Monsters:") << "Label6" << QString();
        TextRow("No by party size", {"Label3", "Party size"});
        TextRow("lvl", {"Label4", "Party level"});
        TextRow("No by monster count", {"Label2", "Monster count"});
        TextRow("CR", {"Label5", "Challenge rating"});
        TextRow("Total XP:", {"Label7", TableText("Label7")});
        TextRow("hint line", {"Label10", TableText("Label10")});
    }
    void captionsReadAsTheNamesTheyStandFor()
    {
        QFETCH(QString, label);
        QFETCH(QString, reads);
        TLabel* shown = Control<TLabel>(label.toLatin1());
        // Where the review walks the elements (UI Automation), the field's own name is read,
        // and a caption that stands for it is left out.
        if (shown->Decoration() && !System::ReviewsByPlace())
            reads.clear();
        QAccessibleInterface* caption = QAccessible::queryAccessibleInterface(shown);
        QCOMPARE(caption->state().invisible, reads.isEmpty());
        if (!reads.isEmpty())
            QCOMPARE(caption->text(QAccessible::Name), reads);
    }

    // Catches controls that move with the window, or a small window without scroll bars.
    void resizingMovesNothing()
    {
        const QPoint panel = Control<TPanel>("Panel2")->mapTo(form_.get(), QPoint());
        form_->resize(600, 400);
        QTest::qWait(20);
        QCOMPARE(Control<TPanel>("Panel2")->mapTo(form_.get(), QPoint()), panel);
        QVERIFY(!form_->horizontalScrollBar()->isVisible());
        form_->resize(150, 80);
        QTRY_VERIFY(form_->horizontalScrollBar()->isVisible());
        QVERIFY(form_->verticalScrollBar()->isVisible());
    }
};

int main(int argc, char* argv[])
{
    return WidgetTestMain<TForm1Test>(argc, argv, TableText("Application"));
}

#include "unit1_test.moc"
