#include "accessibility/announcer.h"
#include "controls/decimalseparator.h"
#include "controls/tbutton.h"
#include "controls/tcspinedit.h"
#include "controls/tedit.h"
#include "controls/tlabel.h"
#include "sheet/sheetfile.h"
#include "sheet/sheetform.h"

#include "widgettest.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The party sheet's window, driven with real key and mouse events, and the file it keeps.
class TSheetFormTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TSheetForm> form_;

    QString Kept() const { return dir_->filePath("party-sheet.json"); }

    void Open()
    {
        form_ = std::make_unique<TSheetForm>(Kept());
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    // A control found as a screen reader finds it: by its accessible name, or a result by
    // its description.
    template <class T> T* Named(const QString& name) const
    {
        for (T* control : form_->findChildren<T*>())
            if (control->isVisible() &&
                (control->accessibleName() == name || control->accessibleDescription() == name))
                return control;
        qFatal("no control named %s", qPrintable(name));
    }
    template <class T> T* Captioned(const QString& caption) const
    {
        for (T* control : form_->findChildren<T*>())
            if (control->isVisible() && control->text() == caption)
                return control;
        qFatal("no control captioned %s", qPrintable(caption));
    }
    int Visible(const QString& name) const
    {
        int count = 0;
        for (QWidget* control : form_->findChildren<QWidget*>())
            count += control->isVisible() && control->accessibleName() == name;
        return count;
    }
    QString Result(const QString& name) const { return Named<TLabel>(name)->text(); }
    TButton* Button(const QString& caption) const { return Captioned<TButton>(caption); }
    QString Line(const QString& start) const
    {
        for (TLabel* label : form_->findChildren<TLabel*>())
            if (label->isVisible() && label->text().startsWith(start))
                return label->text();
        return {};
    }

    // Goes into a field, selects its text and types over it.
    static void TypeInto(QLineEdit* field, const QString& text)
    {
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    void Click(const QString& caption) { QTest::mouseClick(Button(caption), Qt::LeftButton); }

    // Runs `action`, answering the dialog of type Dialog it opens with `answer`, once it shows.
    template <class Dialog>
    static void Answer(const std::function<void()>& action,
                       const std::function<void(Dialog*)>& answer)
    {
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll.stop();
            answer(dialog);
        });
        poll.start();
        action();
    }

    // Answers the file dialog `action` opens by typing `path` into it.
    static void ChooseFile(const std::function<void()>& action, const QString& path)
    {
        Answer<QFileDialog>(action, [&](QFileDialog* dialog) {
            // The whole path pasted in, then Return: typed, the name's completion could take
            // the Return on a slow build.
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        });
    }

    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The sheet of mixed levels and groups the tests type: Aria at 5, character 2 at 3,
    // character 3 absent, character 4 at 1; 4 monsters at CR 0.33 and 1 at CR 2.
    void TypeMixedSheet()
    {
        TypeInto(Named<TEdit>("Name of character 1"), "Aria");
        TypeInto(Named<TCSpinEdit>("Level of Aria"), "5");
        TypeInto(Named<TCSpinEdit>("Level of character 2"), "3");
        QTest::mouseClick(Named<QCheckBox>("Character 3 is present"), Qt::LeftButton);
        TypeInto(Named<TCSpinEdit>("Count of group 1"), "4");
        TypeInto(Named<TEdit>("CR of group 1"), "0.33");
        Click("Add a group");
        TypeInto(Named<TCSpinEdit>("Count of group 2"), "1");
        TypeInto(Named<TEdit>("CR of group 2"), "2");
    }

private slots:
    // The program takes the platform's own file dialogs; Windows' can't be driven from inside
    // the process, so the test answers Qt's, which every platform has.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void init()
    {
        SetDecimalSeparator(u'.');
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanup()
    {
        form_.reset();
        dir_.reset();
    }

    // Catches a face that computes on its own, or reads a cell other than the core does: the
    // shares typed into a mixed sheet are the rule's (level 5: 48·4 + 600 = 792 over the 3
    // present; levels 3 and 1: 99·4 + 600 = 996), and a level typed past 99 counts as 99
    // while its text stays as typed.
    void typingAMixedSheetGivesTheSharesOfTheRule()
    {
        Open();
        TypeMixedSheet();
        QCOMPARE(Result("Encounter of Aria"), "792");
        QCOMPARE(Result("Share of Aria"), "264");
        QCOMPARE(Result("New XP of Aria"), "10264"); // from level 5's threshold, 10,000
        QCOMPARE(Result("Share of character 2"), "332");
        QCOMPARE(Result("Share of character 3"), "absent");
        QCOMPARE(Result("Share of character 4"), "332");
        QCOMPARE(Result("Level character 4 reaches"), "");
        QCOMPARE(Line("Total awarded:"), "Total awarded: 928");
        QCOMPARE(Named<TEdit>("XP of Aria")->placeholderText(), "10000");

        TCSpinEdit* level = Named<TCSpinEdit>("Level of character 2");
        TypeInto(level, "150");
        QCOMPARE(level->text(), "150");
        QCOMPARE(Result("Encounter of character 2"), "5"); // level 99: every award floors to 1
        QTest::keyClick(level, Qt::Key_Tab);
        QCOMPARE(level->text(), "99");
    }

    // Catches a cell that takes what its rule refuses, or is rewritten while the user works
    // in it: typed and pasted text is kept as the core's rules keep it, and leaving the cell
    // writes what leaving writes.
    void cellsKeepWhatTheirRulesTake_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("whileIn");
        QTest::addColumn<QString>("left");
        QTest::newRow("XP takes digits") << "XP of character 1"
                                         << "12a3"
                                         << ""
                                         << "123"
                                         << "123";
        QTest::newRow("XP loses its leading zeros once left") << "XP of character 1"
                                                              << "007"
                                                              << ""
                                                              << "007"
                                                              << "7";
        QTest::newRow("XP past its bound") << "XP of character 1"
                                           << ""
                                           << "1234567890123456"
                                           << "1234567890123456"
                                           << "999999999999999";
        QTest::newRow("name without control characters")
            << "Name of character 1"
            << "" << QString::fromUtf16(u"A\u0001B\u0000C", 6) << "ABC"
            << "ABC";
        QTest::newRow("name cut to 100 characters")
            << "Name of character 1"
            << "" << QString(120, 'n') << QString(100, 'n') << QString(100, 'n');
        QTest::newRow("level past 99") << "Level of character 1"
                                       << "150"
                                       << ""
                                       << "150"
                                       << "99";
    }
    void cellsKeepWhatTheirRulesTake()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(QString, whileIn);
        QFETCH(QString, left);
        Open();
        auto* field = Named<TEdit>(cell);
        TypeInto(field, typed);
        if (!pasted.isEmpty()) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(field->text(), whileIn);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(field->text(), left);
    }

    // Catches a command that reads a cell before it is left: Copy, like Award, first leaves
    // the focused cell, which clamps, and the summary is of what the cells then hold.
    void copyLeavesTheFocusedCellFirst()
    {
        Open();
        TypeMixedSheet();
        TypeInto(Named<TCSpinEdit>("Level of character 4"), "150");
        Click("Copy");
        QCOMPARE(Named<TCSpinEdit>("Level of character 4")->text(), "99");
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "Encounter: 4 at CR 0.33, 1 at CR 2\n"
                 "Aria, level 5: share 264, new total 10264\n"
                 "Character 2, level 3: share 332, new total 3332\n"
                 "Character 3, level 1: absent\n"
                 "Character 4, level 99: share 1, new total 4851001\n"
                 "Total awarded: 597\n");
    }

    // Catches a refusal that flashes while typing or opens a box: "-" on the way to "-5" marks
    // nothing, a refused text marks its row once the typing pauses, and no box opens.
    void aRefusedCRMarksItsRowAfterThePause()
    {
        Open();
        TEdit* cr = Named<TEdit>("CR of group 1");
        const SeenBox seen = AnswerBoxes([&] {
            TypeInto(cr, "x");
            QCOMPARE(Line("'x'"), QString());
            QCOMPARE(Result("Share of character 1"), "");
            QVERIFY(!Button("Award")->isEnabled());
            QTRY_COMPARE(Line("'x'"), "'x' is not a valid floating point value.");
            // Each character's row says why it has no share.
            const QString refused = "'x' is not a valid floating point value.";
            QCOMPARE(Named<TLabel>(refused)->text(), refused);
            TypeInto(cr, "-");
            QTest::keyClicks(cr, "5");
            QCOMPARE(Line("'"), QString());                // the mark goes at once
            QCOMPARE(Result("Share of character 1"), "0"); // CR -5 gives 1 a monster; 1/4
        });
        QCOMPARE(seen.count, 0);
    }

    // Catches an award made twice by a second tap, an undo that takes back more or less than
    // the award added, and the one-level rule not held.
    void awardTheSecondTapAndUndo_data()
    {
        QTest::addColumn<QString>("cr");
        QTest::addColumn<QString>("xp");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("reaches");
        // Level 1 against 4 monsters: each gets one monster's award.
        QTest::newRow("CR 5 reaches level 2") << "5"
                                              << "2652"
                                              << "2"
                                              << "level 2";
        QTest::newRow("CR 10 is held to one level") << "10"
                                                    << "2999"
                                                    << "2"
                                                    << "level 2, one level per award";
    }
    void awardTheSecondTapAndUndo()
    {
        QFETCH(QString, cr);
        QFETCH(QString, xp);
        QFETCH(QString, level);
        QFETCH(QString, reaches);
        Open();
        TypeInto(Named<TCSpinEdit>("Count of group 1"), "4");
        TypeInto(Named<TEdit>("CR of group 1"), cr);
        QCOMPARE(Result("Level character 1 reaches"), reaches);
        Click("Award");
        for (const QString person : {"character 1", "character 4"}) {
            QCOMPARE(Named<TEdit>("XP of " + person)->text(), xp);
            QCOMPARE(Named<TCSpinEdit>("Level of " + person)->text(), level);
        }
        QVERIFY(Line("Awarded").endsWith(" each to 4 characters"));
        QVERIFY(!Button("Award")->isEnabled());
        Click("Award");                                              // the second tap
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); // or press, by key
        QCOMPARE(Named<TEdit>("XP of character 1")->text(), xp);

        // In a text cell the key undoes the cell's typing, and nothing of the award.
        TEdit* name = Named<TEdit>("Name of character 2");
        TypeInto(name, "Bo");
        QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(name->text() != "Bo");
        QCOMPARE(Named<TEdit>("XP of character 1")->text(), xp);
        // Elsewhere it undoes the last command, as the button does.
        Click("Copy");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        for (const QString person : {"character 1", "character 4"}) {
            QCOMPARE(Named<TEdit>("XP of " + person)->text(), "");
            QCOMPARE(Named<TCSpinEdit>("Level of " + person)->text(), "1");
        }
        QVERIFY(Button("Award")->isEnabled());
        // After an award, a change of the party makes it available again.
        Click("Award");
        QVERIFY(!Button("Award")->isEnabled());
        TypeInto(Named<TCSpinEdit>("Count of group 1"), "3");
        QVERIFY(Button("Award")->isEnabled());
    }

    // Catches an award's undo lost when the window closes, or its one-tap guard: the record is
    // kept with the sheet, the next start offers no second award of the same party, and takes
    // back exactly what was added, even after the XP was edited.
    void anAwardIsUndoneAfterTheNextStart()
    {
        Open();
        TypeInto(Named<TCSpinEdit>("Count of group 1"), "4");
        TypeInto(Named<TEdit>("CR of group 1"), "5");
        TypeInto(Named<TEdit>("XP of character 2"), "100");
        Click("Award");
        QCOMPARE(Named<TEdit>("XP of character 2")->text(), "2752");
        form_->close();
        form_.reset();

        Open();
        QVERIFY(!Line("The last award can be undone").isEmpty());
        QVERIFY(!Button("Award")->isEnabled());              // the same party is not awarded twice
        TypeInto(Named<TEdit>("XP of character 3"), "3000"); // edited since: 2652 comes off
        QVERIFY(Button("Award")->isEnabled());
        Click("Undo");
        QCOMPARE(Named<TEdit>("XP of character 1")->text(), "");
        QCOMPARE(Named<TCSpinEdit>("Level of character 1")->text(), "1");
        QCOMPARE(Named<TEdit>("XP of character 2")->text(), "100");
        QCOMPARE(Named<TEdit>("XP of character 3")->text(), "348");
        form_->close();
        QVERIFY(Bytes(Kept()).contains("\"lastAward\":null"));
    }

    // Catches a sheet lost between two starts, a write at every key or none after the pause,
    // and a damaged file written over: the file is written once the changes pause and when
    // the window closes, read back whole, and a damaged one is kept aside, byte for byte.
    void theFileIsKeptReadBackAndADamagedOneKeptAside()
    {
        Open();
        TypeMixedSheet();
        QTRY_VERIFY(QFile::exists(Kept()));
        TypeInto(Named<TEdit>("XP of Aria"), "12345");
        QCOMPARE(Bytes(Kept()).contains("12345"), false); // not at once
        QTRY_VERIFY(Bytes(Kept()).contains("\"12345\""));
        TypeInto(Named<TEdit>("Name of character 2"), "Bo");
        form_->close(); // written at once
        QVERIFY(Bytes(Kept()).contains("\"Bo\""));
        form_.reset();

        Open();
        QCOMPARE(Named<TEdit>("XP of Aria")->text(), "12345");
        QCOMPARE(Named<QCheckBox>("Character 3 is present")->isChecked(), false);
        QCOMPARE(Named<TEdit>("CR of group 2")->text(), "2");
        QCOMPARE(Result("Share of Bo"), "332");
        form_.reset();

        const QByteArray damaged = "{\"format\":\"wyrmtally-party-sheet\",\"version\":1,";
        Write(Kept(), damaged);
        Open();
        QVERIFY(Line("The sheet kept on this computer could not be read.").contains("kept aside"));
        QCOMPARE(Named<TCSpinEdit>("Level of character 4")->text(), "1"); // a new sheet
        const QStringList aside =
            QDir(dir_->path()).entryList({"party-sheet.damaged-*.json"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(Bytes(dir_->filePath(aside.first())), damaged);
        QVERIFY(Line("The sheet kept").contains(aside.first()));
    }

    // Catches a failed write that goes unsaid or stops the sheet: where the file can't be
    // written (here its folder is a file), a line says so and the sheet goes on working.
    void aSheetThatCannotBeKeptSaysSo()
    {
        Write(dir_->filePath("blocked"), "not a folder");
        form_ = std::make_unique<TSheetForm>(dir_->filePath("blocked/party-sheet.json"));
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeInto(Named<TCSpinEdit>("Level of character 1"), "5");
        QTRY_VERIFY(!Line("This sheet can't be kept on this computer").isEmpty());
        TypeInto(Named<TEdit>("CR of group 1"), "5");
        QCOMPARE(Result("Share of character 1"), "375");
    }

    // Catches a newer version's sheet changed or written back by an older program.
    void aNewerSheetOpensReadOnly()
    {
        Open();
        TypeInto(Named<TEdit>("Name of character 1"), "Aria");
        form_->close();
        form_.reset();
        QByteArray newer = Bytes(Kept());
        QVERIFY(newer.contains("\"version\":1"));
        newer.replace("\"version\":1", "\"version\":2");
        Write(Kept(), newer);

        Open();
        QVERIFY(!Line("This sheet was kept by a newer version").isEmpty());
        TEdit* name = Named<TEdit>("Name of character 1");
        QCOMPARE(name->text(), "Aria");
        QVERIFY(name->isReadOnly());
        QTest::keyClicks(name, "x");
        QCOMPARE(name->text(), "Aria");
        QVERIFY(!Button("Award")->isEnabled());
        QVERIFY(!Button("Add a character")->isEnabled());
        form_->close();
        QTest::qWait(TSheetFile::Delay * 2);
        QCOMPARE(Bytes(Kept()), newer);
    }

    // Catches a CR read with the separator of the computer it is opened on: a file the page
    // exported with a German separator imports where the separator is ".", its text kept.
    void aGermanSheetImportsWhereTheSeparatorIsAPoint()
    {
        const QString exported = dir_->filePath("german.json");
        Write(exported, R"({"format":"wyrmtally-party-sheet","version":1,"oneLevelPerAward":true,)"
                        R"("characters":[{"name":"Aria","level":"1","xp":"","present":true},)"
                        R"({"name":"Bo","level":"1","xp":"","present":true}],)"
                        R"("groups":[{"count":"2","cr":"0,5","separator":","}],"lastAward":null})");
        Open();
        ChooseFile([this] { Click("Import…"); }, exported);
        QCOMPARE(Named<TEdit>("CR of group 1")->text(), "0,5");
        QCOMPARE(Result("Share of Bo"), "150"); // 150 a monster, 2 monsters, 2 present
        QTest::qWait(TSheetForm::Pause + 100);
        QCOMPARE(Line("'"), QString());

        // Typed here, the same text is read with this computer's separator, and refused.
        TypeInto(Named<TEdit>("CR of group 1"), "0,5");
        QTRY_COMPARE(Line("'0,5'"), "'0,5' is not a valid floating point value.");
        Click("Undo"); // the import's undo brings the sheet before it back
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "");
    }

    // Catches a damaged or newer file that an import half applies: each changes nothing.
    void aFileThatCannotBeImportedChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("damaged") << QByteArray("[1, 2") << "bad.json is not a sheet";
        QTest::newRow("newer") << QByteArray(R"({"format":"wyrmtally-party-sheet","version":9})")
                               << "bad.json comes from a newer version";
    }
    void aFileThatCannotBeImportedChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, line);
        const QString file = dir_->filePath("bad.json");
        Write(file, bytes);
        Open();
        TypeInto(Named<TEdit>("Name of character 1"), "Aria");
        ChooseFile([this] { Click("Import…"); }, file);
        QVERIFY2(!Line(line).isEmpty(), qPrintable(line));
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "Aria");
    }

    // Catches an export that the import cannot read back as it was.
    void anExportImportsBack()
    {
        Open();
        TypeMixedSheet();
        const QString file = dir_->filePath("moved.json");
        ChooseFile([this] { Click("Export…"); }, file);
        QVERIFY(QFile::exists(file));
        TypeInto(Named<TEdit>("Name of character 1"), "Zed");
        TypeInto(Named<TEdit>("CR of group 1"), "7");
        ChooseFile([this] { Click("Import…"); }, file);
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "Aria");
        QCOMPARE(Result("Share of character 2"), "332");
        QCOMPARE(Named<TEdit>("CR of group 1")->text(), "0.33");
    }

    // Catches a clear without its question, or with no way back.
    void clearAsksAndUndoes()
    {
        Open();
        TypeMixedSheet();
        Answer<QMessageBox>([this] { Click("Clear the sheet…"); },
                            [](QMessageBox* box) {
                                for (QAbstractButton* button : box->buttons())
                                    if (button->text() == "Clear")
                                        QTest::mouseClick(button, Qt::LeftButton);
                            });
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "");
        QCOMPARE(Visible("CR of group 2"), 0);
        Click("Undo");
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "Aria");
        QCOMPARE(Named<TEdit>("CR of group 2")->text(), "2");
    }

    // Catches rows whose fields a screen reader cannot tell apart, names left behind when a
    // row is removed, and a removal with no way back.
    void rowsAreNamedAndARemovalUndoes()
    {
        Open();
        TypeInto(Named<TEdit>("Name of character 2"), "Bo");
        const auto name = [](QWidget* widget) {
            return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
        };
        QCOMPARE(name(Named<TCSpinEdit>("Level of Bo")), "Level of Bo");
        QCOMPARE(name(Named<TCSpinEdit>("Level of character 1")), "Level of character 1");
        Click("Add a group");
        QCOMPARE(name(Named<TEdit>("CR of group 2")), "CR of group 2");

        QTest::mouseClick(Named<TButton>("Remove character 1"), Qt::LeftButton);
        QTest::qWait(0); // the removed row's widgets go once the click is over
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "Bo");
        QCOMPARE(name(Named<TCSpinEdit>("Level of Bo")), "Level of Bo");
        QVERIFY(!Line("Removed character 1").isEmpty());
        Click("Undo");
        QCOMPARE(Named<TEdit>("Name of character 2")->text(), "Bo");
        QCOMPARE(Named<TEdit>("Name of character 1")->text(), "");
    }

    // Catches a table past the format's 99 rows, or one left with none: Add stops at 99 and
    // the last row's Remove is off.
    void rowsStopAt99AndTheLastStays()
    {
        Open();
        for (int rows = 4; rows < 99; ++rows)
            Click("Add a character");
        QVERIFY(!Button("Add a character")->isEnabled());
        QCOMPARE(Visible("Level of character 99"), 1);
        QVERIFY(!Named<TButton>("Remove group 1")->isEnabled());
        for (int rows = 99; rows > 1; --rows)
            QTest::mouseClick(Named<TButton>(QString("Remove character %1").arg(rows)),
                              Qt::LeftButton);
        QVERIFY(!Named<TButton>("Remove character 1")->isEnabled());
        QVERIFY(Button("Add a character")->isEnabled());
    }

    // Catches a result announced at every key, or not at all: once the typing pauses, the
    // character's new result is heard once.
    void aCharactersResultIsAnnouncedOncePerPause()
    {
        Open();
        Announcer* announcer = form_->findChild<Announcer*>();
        QVERIFY(announcer);
        QSignalSpy heard(announcer, &Announcer::Announced);
        TypeInto(Named<TEdit>("Name of character 1"), "Aria");
        TypeInto(Named<TCSpinEdit>("Level of Aria"), "12");
        QTest::qWait(TSheetForm::Pause * 2);
        QCOMPARE(heard.size(), 1);
        QCOMPARE(heard.first().first().toString(), "Aria: share 0, new XP 66000");
    }
};

int main(int argc, char* argv[])
{
    return WidgetTestMain<TSheetFormTest>(argc, argv);
}

#include "sheetform_test.moc"
