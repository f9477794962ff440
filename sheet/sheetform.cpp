/*
 * Builds the party sheet's window and sends the user's edits down one path: a cell's signal calls
 * Edited, which evaluates the sheet, places the results in the rows, restarts the pause before the
 * announcement and asks the file to keep the sheet. The widgets hold the sheet itself; latest_ is
 * derived from them, and Snapshot and Load turn them into a SheetFile and back. While applying_ is
 * true the code is changing the rows and Edited ignores their signals, so code that fills cells
 * evaluates once at the end. Undo is one function in undoing_, replaced by the next offer, while
 * lastAward_ outlives it and is kept with the sheet.
 */
#include "sheet/sheetform.h"

#include "accessibility/announcer.h"
#include "controls/coretext.h"
#include "controls/decimalseparator.h"
#include "controls/tbutton.h"
#include "controls/tcspinedit.h"
#include "controls/tlabel.h"
#include "core/sheetsummary.h"
#include "sheet/celledit.h"
#include "sheet/characterrow.h"
#include "sheet/grouprow.h"
#include "sheet/sheetfile.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// A message cut to about a hundred characters, as a row shows it.
constexpr int shownLength = 100;

QString Cut(const QString& text)
{
    return text.size() > shownLength ? text.left(shownLength - 1) + QChar(0x2026) : text;
}

void Put(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

TLabel* Heading(const QString& text, QWidget* parent)
{
    auto* label = new TLabel(parent);
    label->setText(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

TLabel* Line(QWidget* parent)
{
    auto* label = new TLabel(parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString Capital(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

// Gives rows.size() when the row isn't in the list, so a caller that uses the result as an index
// tests it first. Addresses are compared and `row` is not dereferenced.
template <typename Row>
std::size_t IndexOf(const std::vector<std::unique_ptr<Row>>& rows, const Row* row)
{
    const auto at = std::ranges::find_if(rows, [row](const auto& r) { return r.get() == row; });
    return static_cast<std::size_t>(at - rows.begin());
}

} // namespace

TSheetForm::TSheetForm(QWidget* parent) : TSheetForm(TSheetFile::DefaultPath(), parent) {}

// The snapshot function is just stored here. It reads the rows and cap_, which Build and Load
// create, so no write may fall due before both have run.
TSheetForm::TSheetForm(const QString& file, QWidget* parent)
    : TForm(parent), file_(new TSheetFile(
                         file, [this] { return Snapshot(); }, this)),
      announcer_(new Announcer(this, this))
{
    setWindowTitle(QStringLiteral("Wyrmtally party sheet"));
    setLeft(120);
    setTop(80);
    setVisible_(true);
    Build();
    pause_.setSingleShot(true);
    pause_.setInterval(Pause);
    connect(&pause_, &QTimer::timeout, this, &TSheetForm::Settle);
    connect(file_, &TSheetFile::Kept, this, [this](const QString& problem) {
        if (!problem.isEmpty()) {
            // Remembers that the line shows a write failure. The first good write after it puts
            // the opening line back, and later good writes leave the line alone.
            writeProblem_ = true;
            Tell(keeping_, problem);
        } else if (std::exchange(writeProblem_, false)) {
            Tell(keeping_, openingLine_);
        }
    });
    const TSheetFile::Opening opening = file_->Open();
    Load(opening.sheet ? *opening.sheet : NewSheet());
    openingLine_ = opening.line;
    Tell(keeping_, opening.line);
    // Comes after Load because it locks the rows that exist by then, and because it withdraws the
    // award's undo that Load may have offered.
    SetReadOnly(opening.readOnly);
    // As large as the sheet wants, within the screen it opens on; scroll bars beyond.
    const QSize wanted =
        ClientArea()->sizeHint() +
        QSize(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
    const QScreen* screen = QGuiApplication::screenAt(QPoint(Left(), Top()));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Nine tenths of the screen's free area at most: with 1920 by 1080 free, the window opens no
    // larger than 1728 by 972.
    const QSize room = screen ? screen->availableGeometry().size() * 9 / 10 : wanted;
    resize(wanted.boundedTo(room));
    Loaded();
    // There is a first row even for a sheet without characters, since Load adds one.
    characters_.front()->name->setFocus(Qt::OtherFocusReason);
}

TSheetForm::~TSheetForm()
{
    // Before the rows are cleared, because the write takes its snapshot from their cells.
    file_->Flush();
    // Hiding a row moves the focus, and leaving a cell rewrites it: no edit of the user's.
    applying_ = true;
    characters_.clear();
    groups_.clear();
}

void TSheetForm::closeEvent(QCloseEvent* event)
{
    // Leaving a cell can rewrite its text, which counts as an edit and starts the file's timer.
    // Done before Flush, that last correction is written too.
    LeaveFields(this);
    file_->Flush();
    TForm::closeEvent(event);
}

void TSheetForm::Build()
{
    QWidget* area = ClientArea();
    auto* page = new QVBoxLayout(area);
    keeping_ = Line(area);
    page->addWidget(keeping_);

    page->addWidget(Heading(QStringLiteral("Party"), area));
    charactersGrid_ = new QGridLayout;
    const QStringList partyHeaders = {QStringLiteral("Name"),      QStringLiteral("Level"),
                                      QStringLiteral("XP"),        QStringLiteral("Present"),
                                      QStringLiteral("Encounter"), QStringLiteral("Share"),
                                      QStringLiteral("New XP"),    QStringLiteral("Reaches")};
    for (int column = 0; column < partyHeaders.size(); ++column) {
        auto* header = new TLabel(area);
        header->setText(partyHeaders[column]);
        charactersGrid_->addWidget(header, 0, column,
                                   column >= 4 && column <= 6 ? Qt::AlignRight : Qt::Alignment());
    }
    // Columns 0 to 3 are the inputs, 4 to 7 the results and 8 the Remove button. Column 9 stays
    // empty and takes the spare width, so the cells keep together at the left.
    charactersGrid_->setColumnStretch(9, 1);
    page->addLayout(charactersGrid_);
    addCharacter_ = new TButton(area);
    addCharacter_->setCaption(QStringLiteral("Add a character"));
    auto* addCharacterLine = new QHBoxLayout;
    addCharacterLine->addWidget(addCharacter_);
    addCharacterLine->addStretch();
    page->addLayout(addCharacterLine);

    page->addSpacing(8);
    page->addWidget(Heading(QStringLiteral("Monsters"), area));
    groupsGrid_ = new QGridLayout;
    const QStringList groupHeaders = {QStringLiteral("Group"), QStringLiteral("Count"),
                                      QStringLiteral("CR")};
    for (int column = 0; column < groupHeaders.size(); ++column) {
        auto* header = new TLabel(area);
        header->setText(groupHeaders[column]);
        groupsGrid_->addWidget(header, 0, column);
    }
    groupsGrid_->setColumnStretch(5, 1);
    page->addLayout(groupsGrid_);
    addGroup_ = new TButton(area);
    addGroup_->setCaption(QStringLiteral("Add a group"));
    auto* hint = new TLabel(area);
    hint->setText(QStringLiteral("1/8=0.125 1/6=0.166 1/4=0.25 1/3=0.33 1/2=0.5"));
    auto* addGroupLine = new QHBoxLayout;
    addGroupLine->addWidget(addGroup_);
    addGroupLine->addSpacing(12);
    addGroupLine->addWidget(hint);
    addGroupLine->addStretch();
    page->addLayout(addGroupLine);

    page->addSpacing(8);
    page->addWidget(Heading(QStringLiteral("Award"), area));
    total_ = Line(area);
    page->addWidget(total_);
    cap_ = new QCheckBox(QStringLiteral("At most one level per award"), area);
    cap_->setChecked(true);
    page->addWidget(cap_);
    award_ = new TButton(area);
    award_->setCaption(QStringLiteral("Award"));
    done_ = Line(area);
    done_->setWordWrap(false); // one short line beside Award, its Undo after it
    undo_ = new TButton(area);
    undo_->setCaption(QStringLiteral("Undo"));
    undo_->hide();
    auto* awardLine = new QHBoxLayout;
    awardLine->addWidget(award_);
    awardLine->addSpacing(12);
    awardLine->addWidget(done_);
    awardLine->addWidget(undo_);
    awardLine->addStretch();
    page->addLayout(awardLine);

    page->addSpacing(8);
    page->addWidget(Heading(QStringLiteral("This sheet"), area));
    copy_ = new TButton(area);
    copy_->setCaption(QStringLiteral("Copy"));
    export_ = new TButton(area);
    export_->setCaption(QStringLiteral("Export…"));
    import_ = new TButton(area);
    import_->setCaption(QStringLiteral("Import…"));
    clear_ = new TButton(area);
    clear_->setCaption(QStringLiteral("Clear the sheet…"));
    auto* commands = new QHBoxLayout;
    for (TButton* button : {copy_, export_, import_, clear_})
        commands->addWidget(button);
    commands->addStretch();
    page->addLayout(commands);
    moved_ = Line(area);
    page->addWidget(moved_);
    page->addStretch();

    ConnectClick(addCharacter_, [this] { AddCharacterClick(); });
    ConnectClick(addGroup_, [this] { AddGroupClick(); });
    ConnectClick(award_, [this] { AwardClick(); });
    ConnectClick(undo_, [this] { UndoClick(); });
    ConnectClick(copy_, [this] { CopyClick(); });
    ConnectClick(export_, [this] { ExportClick(); });
    ConnectClick(import_, [this] { ImportClick(); });
    ConnectClick(clear_, [this] { ClearClick(); });
    // Outside a text cell (whose own Undo takes the key first), the key undoes the last command.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] {
        // The shortcut fires whatever the state of the button, so a hidden or disabled Undo has to
        // be ruled out here.
        if (undo_->isVisible() && undo_->isEnabled())
            undo_->click();
    });
    undo_->setToolTip(
        QStringLiteral("Undo (%1)")
            .arg(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText)));
    // Connected after the box was checked above, so that first check doesn't run Edited while
    // there are no rows.
    connect(cap_, &QCheckBox::toggled, this, [this] { Edited(nullptr); });
}

// Four present characters at level 1 and one group of one monster at CR 1. The XP is left empty,
// so the cell shows the placeholder that the evaluation gives for the level.
SheetFile TSheetForm::NewSheet()
{
    SheetFile sheet;
    sheet.characters.assign(4, SheetFileCharacter{u"", u"1", u"", true});
    sheet.groups.push_back(SheetFileGroup{u"1", u"1", u'.'});
    return sheet;
}

// Replaces the rows and the last award with those of `sheet`, and evaluates once at the end. It
// doesn't ask for a write: a caller whose load is a change of the sheet calls file_->Changed
// itself, as ImportClick, ClearClick and UndoClick do.
void TSheetForm::Load(const SheetFile& sheet)
{
    applying_ = true;
    characters_.clear();
    groups_.clear();
    for (const SheetFileCharacter& character : sheet.characters) {
        CharacterRow* row = AddCharacterRow();
        row->name->setText(QtText(character.name));
        row->level->setText(QtText(character.level));
        row->xp->setText(QtText(character.xp));
        row->present->setChecked(character.present);
    }
    // At least one character and one group exist after a load. The constructor's front() relies on
    // it, and the two removals keep to it.
    if (characters_.empty())
        AddCharacterRow();
    for (const SheetFileGroup& group : sheet.groups) {
        GroupRow* row = AddGroupRow();
        row->count->setText(QtText(group.count));
        row->cr->setText(QtText(group.challengeRating));
        // Read here because the cell's own handler does nothing while applying_ is set, and with
        // the kept separator, not the one in use now: a CR typed with a comma keeps its meaning
        // where the point is the separator.
        row->ReadCR(group.separator);
    }
    if (groups_.empty())
        AddGroupRow();
    cap_->setChecked(sheet.oneLevel);
    applying_ = false;
    lastAward_ = sheet.lastAward;
    awardedInputs_.reset();
    // A sheet kept as the last award left it is not awarded again on the next start: the
    // one-tap guard holds until the party or the monsters change, as before the window closed.
    if (lastAward_ && lastAward_->characters.size() == characters_.size()) {
        // Compares the cells with what the award left in them: a character awarded up to 950 XP
        // and level 3 must still read "950" and "3". Characters the award has no entry for are
        // passed over.
        bool asAwarded = true;
        for (std::size_t i = 0; i < characters_.size(); ++i)
            if (const auto& awarded = lastAward_->characters[i])
                asAwarded = asAwarded && characters_[i]->xp->text() == QtText(awarded->xpAfter) &&
                            characters_[i]->level->text() == QString::number(awarded->levelAfter);
        // Set before Recalculate, which turns the Award button off by it.
        if (asAwarded)
            awardedInputs_ = Inputs();
    }
    Relayout();
    Recalculate();
    // Nobody is typing, so refusals in the loaded sheet show at once.
    Place(true);
    // Load ends with an offer of its own, which replaces the one before. A caller with another
    // undo to offer does so after Load.
    if (lastAward_)
        OfferAwardUndo(QStringLiteral("The last award can be undone."));
    else
        Offer({}, {});
}

// Takes the cells' texts as they stand, with no check, so a half-typed or refused value is kept
// and comes back as it was. Results are left out, because Load evaluates them again.
SheetFile TSheetForm::Snapshot() const
{
    SheetFile sheet;
    for (const auto& row : characters_)
        sheet.characters.push_back({std::u16string(CoreText(row->name->text())),
                                    std::u16string(CoreText(row->level->text())),
                                    std::u16string(CoreText(row->xp->text())),
                                    row->present->isChecked()});
    for (const auto& row : groups_)
        sheet.groups.push_back({std::u16string(CoreText(row->count->text())),
                                std::u16string(CoreText(row->cr->text())), row->separator});
    sheet.oneLevel = cap_->isChecked();
    sheet.lastAward = lastAward_;
    return sheet;
}

// Appends a row and connects it, but doesn't place it: the caller runs Relayout once the row is
// where it belongs. The handlers hold the row's address, not its index, so they stay right when
// rows before it come or go; the unique_ptr keeps that address fixed as the vector grows.
CharacterRow* TSheetForm::AddCharacterRow()
{
    characters_.push_back(std::make_unique<CharacterRow>(ClientArea()));
    CharacterRow* row = characters_.back().get();
    row->SetReadOnly(readOnly_);
    connect(row->name, &QLineEdit::textChanged, this, [this, row] {
        // Runs even while applying_ is set, as that check sits in Edited, so the accessible names
        // follow a name filled in by the code.
        row->NameFields(static_cast<int>(IndexOf(characters_, row)) + 1);
        Edited(row);
    });
    connect(row->level, &QLineEdit::textChanged, this, [this, row] { Edited(row); });
    connect(row->xp, &QLineEdit::textChanged, this, [this, row] { Edited(row); });
    connect(row->present, &QCheckBox::toggled, this, [this, row] { Edited(row); });
    ConnectClick(row->remove, [this, row] { RemoveCharacter(row); });
    return row;
}

GroupRow* TSheetForm::AddGroupRow()
{
    groups_.push_back(std::make_unique<GroupRow>(ClientArea()));
    GroupRow* row = groups_.back().get();
    row->SetReadOnly(readOnly_);
    connect(row->count, &QLineEdit::textChanged, this, [this] { Edited(nullptr); });
    // The CR is read once for each text, with the separator it is typed with now.
    connect(row->cr, &QLineEdit::textChanged, this, [this, row] {
        // Code that fills the cell calls ReadCR itself with the kept separator; reading here as
        // well would put the current one in its place.
        if (applying_)
            return;
        row->ReadCR(DecimalSeparator().unicode());
        Edited(nullptr);
    });
    ConnectClick(row->remove, [this, row] { RemoveGroup(row); });
    return row;
}

// The rows in their order, each field named for its row, and Tab through them in that order.
void TSheetForm::Relayout()
{
    // Collects the widgets that take the focus, in reading order, for the Tab order set at the
    // end.
    QList<QWidget*> chain;
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        CharacterRow& row = *characters_[i];
        const QList<QWidget*> widgets = row.Widgets();
        const int line = static_cast<int>(i) + 1;
        for (int column = 0; column < widgets.size(); ++column) {
            charactersGrid_->removeWidget(widgets[column]);
            // The failure lies over the four result columns, 4 to 7, as the row shows either the
            // results or the message.
            if (widgets[column] == row.failure)
                charactersGrid_->addWidget(row.failure, line, 4, 1, 4);
            else
                charactersGrid_->addWidget(widgets[column], line, column,
                                           column >= 4 && column <= 6 ? Qt::AlignRight
                                                                      : Qt::Alignment());
        }
        row.NameFields(static_cast<int>(i) + 1);
        row.remove->setEnabled(!readOnly_ && characters_.size() > 1);
        chain << row.name << row.level << row.xp << row.present << row.remove;
    }
    chain << addCharacter_;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        GroupRow& row = *groups_[i];
        const QList<QWidget*> widgets = row.Widgets();
        for (int column = 0; column < widgets.size(); ++column) {
            groupsGrid_->removeWidget(widgets[column]);
            groupsGrid_->addWidget(widgets[column], static_cast<int>(i) + 1, column);
        }
        row.NameFields(static_cast<int>(i) + 1);
        // GroupRow::SetReadOnly sets this button by the read-only state alone, so Relayout has to
        // follow it for the last group to keep a disabled Remove.
        row.remove->setEnabled(!readOnly_ && groups_.size() > 1);
        chain << row.count << row.cr << row.remove;
    }
    chain << addGroup_ << cap_ << award_ << undo_ << copy_ << export_ << import_ << clear_;
    // Each call places one widget after another, so the pairs are linked from first to last: 1 to
    // 2, 2 to 3 and so on.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    addCharacter_->setEnabled(!readOnly_ && characters_.size() < SheetFormat::MaxRows);
    addGroup_->setEnabled(!readOnly_ && groups_.size() < SheetFormat::MaxRows);
}

void TSheetForm::SetReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    for (const auto& row : characters_)
        row->SetReadOnly(readOnly);
    for (const auto& row : groups_)
        row->SetReadOnly(readOnly);
    // Copy is not in the list, as it changes nothing. The Add buttons and Award are set by
    // Relayout and Recalculate below.
    for (QWidget* control : {static_cast<QWidget*>(cap_), static_cast<QWidget*>(import_),
                             static_cast<QWidget*>(export_), static_cast<QWidget*>(clear_)})
        control->setEnabled(!readOnly);
    // Drops the undo itself and not just its button, since undoing would change the sheet.
    if (readOnly)
        Offer({}, {});
    Relayout();
    Recalculate();
}

std::vector<SheetCharacter> TSheetForm::Characters() const
{
    std::vector<SheetCharacter> characters;
    characters.reserve(characters_.size());
    for (const auto& row : characters_)
        characters.push_back({std::u16string(CoreText(row->level->text())),
                              std::u16string(CoreText(row->xp->text())),
                              row->present->isChecked()});
    return characters;
}

// Passes on the stored reading, not the CR's text, so ReadCR must have run since the text last
// changed.
std::vector<SheetGroup> TSheetForm::Groups() const
{
    std::vector<SheetGroup> groups;
    groups.reserve(groups_.size());
    for (const auto& row : groups_)
        groups.push_back({std::u16string(CoreText(row->count->text())), row->reading});
    return groups;
}

// One string that stands for what an award depends on, compared by Recalculate to see whether
// anything changed since. Names are left out, so renaming a character doesn't allow a second
// award. The null character between the parts keeps level 1 with XP 12 apart from level 11 with XP
// 2, and the empty part marks where the characters end and the groups begin.
QString TSheetForm::Inputs() const
{
    QStringList inputs{cap_->isChecked() ? QStringLiteral("1") : QStringLiteral("0")};
    for (const auto& row : characters_)
        inputs << row->level->text() << row->xp->text()
               << (row->present->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    inputs << QString();
    for (const auto& row : groups_)
        inputs << row->count->text() << row->cr->text() << QString(QChar(row->separator));
    return inputs.join(QChar(0));
}

// The common end of the user's edits. `character` is the row whose result is announced after the
// pause; null asks for the party's. Recalculate comes before Place, which shows what it left in
// latest_, and each call restarts the pause, so a run of keys gives one announcement.
void TSheetForm::Edited(const CharacterRow* character)
{
    if (applying_)
        return;
    editedCharacter_ = character;
    editedSheet_ = true;
    pause_.start();
    Recalculate();
    Place(false);
    file_->Changed();
}

void TSheetForm::Recalculate()
{
    latest_ = EvaluateSheet(Characters(), Groups(), cap_->isChecked());
    // The guard is dropped for good at the first difference: after an award, typing another digit
    // in an XP cell and deleting it again leaves Award enabled.
    if (awardedInputs_ && *awardedInputs_ != Inputs())
        awardedInputs_.reset();
    award_->setEnabled(!readOnly_ && latest_.awardable && !awardedInputs_);
}

// Numbers show as the user types; a new refusal only once the typing pauses, so "-" on the way
// to "-5" flashes nothing.
void TSheetForm::Place(bool settled)
{
    // Result i belongs to row i, as Characters lists the rows in order. Both sizes limit the loop,
    // so neither list is read past its end.
    for (std::size_t i = 0; i < characters_.size() && i < latest_.characters.size(); ++i) {
        CharacterRow& row = *characters_[i];
        const SheetCharacterResult& r = latest_.characters[i];
        const QString placeholder = QtText(r.placeholder);
        if (row.xp->placeholderText() != placeholder) {
            row.xp->setPlaceholderText(placeholder);
            // A screen reader reads no placeholder: what an empty XP stands for is said too.
            row.xp->setAccessibleDescription(QStringLiteral("Empty for %1, where level %2 starts")
                                                 .arg(placeholder)
                                                 .arg(r.level));
        }
        const bool present = row.present->isChecked();
        // `error` is an index into the shared list of errors, so it is checked against that list's
        // size before use.
        if (r.error && *r.error < latest_.errors.size()) {
            // A new failure waits for the pause; one already shown stays.
            const QString message = QtText(latest_.errors[*r.error].message);
            // The visible text may be cut to a line, so the whole message is compared, through the
            // description.
            const bool shown =
                row.failure->isVisible() && row.failure->accessibleDescription() == message;
            row.ShowFailure(settled || shown ? message : QString());
            // A failure that still waits shows no message, which would leave the numbers of the
            // last good text in view; they are blanked until the pause ends.
            if (!settled && !shown)
                for (QLabel* result : {row.encounter, row.share, row.after, row.reaches})
                    Put(result, {});
            continue;
        }
        row.ShowFailure({});
        Put(row.encounter, r.encounter ? QtText(*r.encounter) : QString());
        Put(row.share, !present  ? QStringLiteral("absent")
                       : r.share ? QtText(*r.share)
                                 : QString());
        Put(row.after, present && r.xpAfter ? QtText(*r.xpAfter) : QString());
        // Filled only for a rise. From level 3 to 4 it reads "level 4", or "level 4, one level per
        // award" when the cap held the character there.
        const bool higher = present && r.levelAfter && *r.levelAfter > r.level;
        Put(row.reaches,
            higher ? QStringLiteral("level %1%2")
                         .arg(*r.levelAfter)
                         .arg(r.capped ? QStringLiteral(", one level per award") : QString())
                   : QString());
    }
    for (const auto& row : groups_)
        row->Mark(settled);
    Put(total_, QStringLiteral("Total awarded: %1")
                    .arg(latest_.total ? QtText(*latest_.total) : QStringLiteral("–")));
}

void TSheetForm::Settle()
{
    Place(true);
    // Cleared as it is read, so one run of edits is announced once. An award doesn't set it,
    // because AwardClick announces its own line.
    if (std::exchange(editedSheet_, false))
        announcer_->Announce(Summary());
}

QString TSheetForm::Person(std::size_t index) const
{
    return characters_[index]->Person(static_cast<int>(index) + 1);
}

// `i` must be valid in both the rows and latest_, which Summary checks by comparing their sizes. A
// full result reads "Aria: share 300, new XP 950, level 3", the level only when it rises; a
// character without a name starts as "Character 2".
QString TSheetForm::CharacterResult(std::size_t i) const
{
    const SheetCharacterResult& r = latest_.characters[i];
    const QString person = Capital(Person(i));
    if (!characters_[i]->present->isChecked())
        return QStringLiteral("%1 is absent").arg(person);
    if (r.error && *r.error < latest_.errors.size())
        return QStringLiteral("%1: %2").arg(person, Cut(QtText(latest_.errors[*r.error].message)));
    const bool higher = r.levelAfter && *r.levelAfter > r.level;
    return QStringLiteral("%1: share %2, new XP %3%4")
        .arg(person, r.share ? QtText(*r.share) : QString(),
             r.xpAfter ? QtText(*r.xpAfter) : QString(),
             higher ? QStringLiteral(", level %1").arg(*r.levelAfter) : QString());
}

// After a character's edit, that character's result; after any other, the party's.
QString TSheetForm::Summary() const
{
    if (latest_.characters.size() != characters_.size())
        return {};
    if (editedCharacter_) {
        // The row may have gone since the edit. Its address is then not found, and the party's
        // summary follows instead.
        const std::size_t i = IndexOf(characters_, editedCharacter_);
        if (i < characters_.size())
            return CharacterResult(i);
    }
    // What stops a result comes first: a refused CR, then a party with no one present, then the
    // first present character in error. Shares are compared only after these.
    for (std::size_t g = 0; g < groups_.size(); ++g)
        if (groups_[g]->reading.error)
            return QStringLiteral("CR of group %1: %2")
                .arg(g + 1)
                .arg(Cut(QtText(*groups_[g]->reading.error)));
    std::vector<std::size_t> present;
    for (std::size_t i = 0; i < characters_.size(); ++i)
        if (characters_[i]->present->isChecked())
            present.push_back(i);
    if (present.empty())
        return QStringLiteral("No one is present");
    for (std::size_t i : present)
        if (latest_.characters[i].error)
            return CharacterResult(i);
    if (present.size() == 1)
        return CharacterResult(present.front());
    // At least two characters are present here, so minmax has values to work on. A missing share
    // counts as 0.
    std::vector<qlonglong> shares;
    int rising = 0;
    for (std::size_t i : present) {
        const SheetCharacterResult& r = latest_.characters[i];
        shares.push_back(r.share ? QtText(*r.share).toLongLong() : 0);
        rising += r.levelAfter && *r.levelAfter > r.level;
    }
    const auto [low, high] = std::ranges::minmax(shares);
    const QString rise =
        rising ? QStringLiteral("; %1 reach%2 a new level").arg(rising).arg(rising == 1 ? "es" : "")
               : QString();
    // Three shares of 300 with one rise give "3 characters, 300 each; 1 reaches a new level".
    // Shares from 250 to 300 with two rises give "shares 250 to 300; 2 reach a new level".
    if (low == high)
        return QStringLiteral("%1 characters, %2 each%3").arg(present.size()).arg(low).arg(rise);
    return QStringLiteral("shares %1 to %2%3").arg(low).arg(high).arg(rise);
}

// Hides the label when there is nothing to say, so an empty line takes no room in the layout.
void TSheetForm::Tell(TLabel* line, const QString& text)
{
    Put(line, text);
    line->setVisible(!text.isEmpty());
}

// Holds one undo at a time: a new offer discards the one before, and an empty function withdraws
// it and hides the button.
void TSheetForm::Offer(const QString& line, std::function<void()> undo)
{
    undoing_ = std::move(undo);
    Tell(done_, line);
    undo_->setVisible(static_cast<bool>(undoing_) && !readOnly_);
}

void TSheetForm::OfferAwardUndo(const QString& line)
{
    Offer(line, [this] { UndoAward(); });
}

void TSheetForm::UndoClick()
{
    if (!undoing_)
        return;
    // Moved out before it runs, because the undo may itself call Offer, as Load does; assigning to
    // undoing_ would otherwise destroy the function while it is running.
    std::function<void()> undo = std::exchange(undoing_, {});
    undo();
    // Undoing a removal or a clear can bring back the rows an award was made to.
    if (!undoing_ && lastAward_ && done_->text().isEmpty())
        OfferAwardUndo(QStringLiteral("The last award can be undone."));
    file_->Changed();
}

// Characters. A new one starts at level 1; the last row stays, and there are at most 99.

void TSheetForm::AddCharacterClick()
{
    if (characters_.size() >= SheetFormat::MaxRows)
        return;
    CharacterRow* row = AddCharacterRow();
    Relayout();
    row->name->setFocus(Qt::TabFocusReason);
    // Passing the row makes the announcement after the pause the new character's result.
    Edited(row);
}

void TSheetForm::RemoveCharacter(const CharacterRow* row)
{
    const std::size_t index = IndexOf(characters_, row);
    if (index >= characters_.size() || characters_.size() <= 1)
        return;
    // The name and the cells are copied now, because `row` is gone when the undo runs.
    const QString person = Person(index);
    const SheetFileCharacter kept{
        std::u16string(CoreText(row->name->text())), std::u16string(CoreText(row->level->text())),
        std::u16string(CoreText(row->xp->text())), row->present->isChecked()};
    // Taken out of the list before it is destroyed, so nothing that runs meanwhile finds a
    // half-destroyed row there. Destroying it moves the focus and can rewrite a cell, hence
    // applying_ around the reset.
    std::unique_ptr<CharacterRow> removed = std::move(characters_[index]);
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(index));
    applying_ = true;
    removed.reset();
    applying_ = false;
    Relayout();
    // The focus goes to the row that moved into the gap: after the second of three is removed, to
    // the Remove button of the former third. After the last row it goes to the Add button.
    QWidget* next = index < characters_.size() ? static_cast<QWidget*>(characters_[index]->remove)
                                               : addCharacter_;
    next->setFocus(Qt::TabFocusReason);
    Edited(nullptr);
    Offer(QStringLiteral("Removed %1").arg(person), [this, index, kept] {
        if (characters_.size() >= SheetFormat::MaxRows)
            return;
        applying_ = true;
        CharacterRow* added = AddCharacterRow();
        // AddCharacterRow appends, so the new row is taken off the end, filled, and inserted at
        // its old index. Its fields have a provisional number until Relayout names them by their
        // place.
        std::unique_ptr<CharacterRow> row = std::move(characters_.back());
        characters_.pop_back();
        added->name->setText(QtText(kept.name));
        added->level->setText(QtText(kept.level));
        added->xp->setText(QtText(kept.xp));
        added->present->setChecked(kept.present);
        characters_.insert(characters_.begin() +
                               static_cast<std::ptrdiff_t>(std::min(index, characters_.size())),
                           std::move(row));
        applying_ = false;
        Relayout();
        added->name->setFocus(Qt::TabFocusReason);
        // The empty line also tells UndoClick that it may offer the last award's undo again.
        Tell(done_, {});
        Edited(added);
    });
}

void TSheetForm::AddGroupClick()
{
    if (groups_.size() >= SheetFormat::MaxRows)
        return;
    GroupRow* row = AddGroupRow();
    Relayout();
    row->count->setFocus(Qt::TabFocusReason);
    Edited(nullptr);
}

void TSheetForm::RemoveGroup(const GroupRow* row)
{
    const std::size_t index = IndexOf(groups_, row);
    if (index >= groups_.size() || groups_.size() <= 1)
        return;
    // The separator is kept with the CR's text, as the text alone doesn't say how it was read.
    const SheetFileGroup kept{std::u16string(CoreText(row->count->text())),
                              std::u16string(CoreText(row->cr->text())), row->separator};
    std::unique_ptr<GroupRow> removed = std::move(groups_[index]);
    groups_.erase(groups_.begin() + static_cast<std::ptrdiff_t>(index));
    applying_ = true;
    removed.reset();
    applying_ = false;
    Relayout();
    QWidget* next =
        index < groups_.size() ? static_cast<QWidget*>(groups_[index]->remove) : addGroup_;
    next->setFocus(Qt::TabFocusReason);
    Edited(nullptr);
    Offer(QStringLiteral("Removed group %1").arg(index + 1), [this, index, kept] {
        if (groups_.size() >= SheetFormat::MaxRows)
            return;
        applying_ = true;
        GroupRow* added = AddGroupRow();
        std::unique_ptr<GroupRow> row = std::move(groups_.back());
        groups_.pop_back();
        added->count->setText(QtText(kept.count));
        added->cr->setText(QtText(kept.challengeRating));
        // Needed because the cell's handler is silent while applying_ is set; without it the row
        // would keep the reading of its initial "1".
        added->ReadCR(kept.separator);
        groups_.insert(groups_.begin() +
                           static_cast<std::ptrdiff_t>(std::min(index, groups_.size())),
                       std::move(row));
        applying_ = false;
        Relayout();
        added->count->setFocus(Qt::TabFocusReason);
        Tell(done_, {});
        Edited(nullptr);
    });
}

// Award. The button has taken the focus, so the cell that had it has been left and clamped.

void TSheetForm::AwardClick()
{
    if (readOnly_ || awardedInputs_)
        return;
    // Worked out from the cells as they are now. No result means that nothing can be awarded, and
    // the sheet is left untouched.
    const std::vector<SheetCharacter> characters = Characters();
    const std::optional<AwardResult> award = ::Award(characters, Groups(), cap_->isChecked());
    if (!award)
        return;
    // What is awarded, told before the cells change.
    std::vector<qlonglong> shares;
    std::size_t only = 0;
    // Collects the shares of the characters the award has an entry for. `only` ends as the last of
    // them, and is used when there is just one.
    for (std::size_t i = 0; i < latest_.characters.size(); ++i)
        if (award->characters[i] && latest_.characters[i].share) {
            shares.push_back(QtText(*latest_.characters[i].share).toLongLong());
            only = i;
        }
    const auto [low, high] = std::ranges::minmax(shares);
    // Shares of 250 and 300 give "Awarded 250 to 300 each to 2 characters"; a single share of 300
    // gives "Awarded 300 to Aria".
    const QString amount =
        low == high ? QString::number(low) : QStringLiteral("%1 to %2").arg(low).arg(high);
    const QString line =
        shares.size() == 1
            ? QStringLiteral("Awarded %1 to %2").arg(amount, Person(only))
            : QStringLiteral("Awarded %1 each to %2 characters").arg(amount).arg(shares.size());
    // Without this, the first cell written would run Edited and evaluate a sheet with the award
    // half entered.
    applying_ = true;
    for (std::size_t i = 0; i < characters_.size() && i < award->characters.size(); ++i)
        if (const auto& cells = award->characters[i]) {
            characters_[i]->xp->setText(QtText(cells->xp));
            characters_[i]->level->setText(QtText(cells->level));
        }
    applying_ = false;
    lastAward_ = award->record;
    // Taken after the cells have changed, so the guard describes the sheet as awarded, and before
    // Recalculate, which would otherwise leave Award enabled for a second press.
    awardedInputs_ = Inputs();
    Recalculate();
    Place(true);
    OfferAwardUndo(line);
    // Not on Undo, where a second press of the key that awarded would take the award back;
    // Copy, next but one, is what comes after an award, and Undo is a Shift+Tab away.
    copy_->setFocus(Qt::TabFocusReason);
    announcer_->Announce(line);
    // Asked for here because the changes to the cells didn't pass through Edited.
    file_->Changed();
}

// Puts back the XP and level from before the last award. It runs as the function held by Offer, so
// UndoClick asks for the write afterwards.
void TSheetForm::UndoAward()
{
    if (!lastAward_)
        return;
    // The :: picks the core's function, which this member of the same name would hide.
    const auto cells = ::UndoAward(Characters(), *lastAward_);
    // Dropped whether or not the undo works, so an award that can't be undone isn't offered again.
    lastAward_.reset();
    if (!cells) {
        Tell(done_, QStringLiteral("The award can't be undone: characters were added or removed "
                                   "since."));
        return;
    }
    applying_ = true;
    for (std::size_t i = 0; i < characters_.size() && i < cells->size(); ++i)
        if (const auto& cell = (*cells)[i]) {
            characters_[i]->xp->setText(QtText(cell->xp));
            characters_[i]->level->setText(QtText(cell->level));
        }
    applying_ = false;
    // With the guard lifted, the same award can be made again at once.
    awardedInputs_.reset();
    Recalculate();
    Place(true);
    Tell(done_, QStringLiteral("The award is undone."));
    announcer_->Announce(done_->text());
    award_->setFocus(Qt::TabFocusReason);
}

// Copy, Export, Import and Clear.

// The chat's plain text is the core's, in the words every face uses.
QString TSheetForm::CopyText() const
{
    return QtText(SheetSummary(Snapshot()));
}

void TSheetForm::CopyClick()
{
    QGuiApplication::clipboard()->setText(CopyText());
    Tell(moved_, QStringLiteral("The summary is copied."));
}

void TSheetForm::ExportClick()
{
    const QString suggested =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("party-sheet.json"));
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export the sheet"), suggested,
                                     QStringLiteral("Party sheets (*.json)"));
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // Writes straight to the chosen path, apart from the kept file: no timer, and no Kept signal.
    // If it fails, a file already there stays as it was.
    const QString problem = TSheetFile::WriteFile(path, Snapshot());
    Tell(moved_,
         problem.isEmpty()
             ? QStringLiteral("The sheet is exported to %1.").arg(name)
             : QStringLiteral("The sheet could not be exported to %1: %2").arg(name, problem));
}

void TSheetForm::ImportClick()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import a sheet"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
        QStringLiteral("Party sheets (*.json);;All files (*)"));
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    // ReadFile and not Open, which would move a damaged file aside; the user's file is left where
    // it is.
    const TSheetFile::Read read = TSheetFile::ReadFile(path);
    if (!read.reading) {
        Tell(moved_,
             QStringLiteral("%1 could not be read: %2 Nothing was changed.").arg(name, read.error));
        return;
    }
    // Every status but Ok returns before Load. A newer sheet, which Open shows read-only, is
    // refused here, so the sheet in the window stays and can still be changed.
    switch (read.reading->status) {
    case SheetReading::Status::Newer:
        Tell(moved_, QStringLiteral("%1 comes from a newer version of Wyrmtally. Nothing was "
                                    "changed.")
                         .arg(name));
        return;
    case SheetReading::Status::Damaged:
        Tell(moved_, QStringLiteral("%1 is not a sheet Wyrmtally can read. %2 Nothing was changed.")
                         .arg(name, QtText(read.reading->message)));
        return;
    case SheetReading::Status::Ok:
        break;
    }
    // Taken before Load destroys the rows. It includes the last award, so undoing the import
    // brings back that undo as well.
    const SheetFile before = Snapshot();
    Load(*read.reading->sheet);
    Tell(moved_, {});
    // After Load, whose own offer would otherwise replace this one.
    Offer(QStringLiteral("Imported %1").arg(name), [this, before] {
        Load(before);
        Tell(moved_, {});
    });
    editedSheet_ = true;
    file_->Changed();
}

void TSheetForm::ClearClick()
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Clear the sheet?"),
                    QStringLiteral("Every character and monster group goes, and a new sheet of "
                                   "four characters at level 1 starts. Undo brings this one back."),
                    QMessageBox::NoButton, this);
    QPushButton* clear = box.addButton(QStringLiteral("Clear"), QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton(QStringLiteral("Keep it"), QMessageBox::RejectRole);
    // Both Enter and Escape keep the sheet; it takes a deliberate choice of Clear to go on.
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() != clear)
        return;
    const SheetFile before = Snapshot();
    Load(NewSheet());
    // The undo just loads the old sheet; UndoClick then has it written.
    Offer(QStringLiteral("The sheet is cleared."), [this, before] { Load(before); });
    file_->Changed();
}
