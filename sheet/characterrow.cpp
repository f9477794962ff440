/*
 * Builds the widgets of one character's row on a parent the caller supplies and wires the cells to
 * the core's text rules. One list of the widgets drives both their first showing and their
 * deletion, so the row treats them as a unit. The failure label and the four result labels take
 * turns: a message hides the results and an empty one brings them back. Accessible names are
 * computed from the name cell's text when asked for, not kept up to date here.
 */
#include "sheet/characterrow.h"

#include "controls/tbutton.h"
#include "controls/tcspinedit.h"
#include "controls/tlabel.h"
#include "core/namecellrules.h"
#include "core/xpcellrules.h"
#include "sheet/celledit.h"

#include <QCheckBox>

namespace {

TLabel* Result(QWidget* parent)
{
    auto* label = new TLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

CharacterRow::CharacterRow(QWidget* parent)
    : name(new TCellEdit(
          [](std::u16string_view text) {
              // The core's result is a type of its own, so it is repacked field by field for the
              // cell.
              NameCellRules::Kept kept = NameCellRules::Keep(text);
              return TCellEdit::Kept{std::move(kept.text), kept.refused};
          },
          {}, parent)),
      level(new TCSpinEdit(parent)),
      xp(new TCellEdit(
          [](std::u16string_view text) {
              XPCellRules::Kept kept = XPCellRules::Keep(text);
              return TCellEdit::Kept{std::move(kept.text), kept.refused};
          },
          [](std::u16string_view text) { return XPCellRules::Exited(text); }, parent)),
      present(new QCheckBox(parent)), encounter(Result(parent)), share(Result(parent)),
      after(Result(parent)), reaches(new TLabel(parent)), failure(new TLabel(parent)),
      remove(new TButton(parent))
{
    // Hundreds of cells in a sheet: each holds the undo history of one visit only.
    for (TEdit* cell :
         {static_cast<TEdit*>(name), static_cast<TEdit*>(level), static_cast<TEdit*>(xp)})
        cell->SetForgetsHistoryOnLeave(true);
    level->setMinValue(1);
    level->setMaxValue(99);
    level->setValue(1);
    present->setChecked(true);
    // Only the box itself: a click beside it in the cell is no click on it.
    present->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    remove->setCaption(QStringLiteral("Remove"));
    reaches->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Widths follow the font: with a digit 8 pixels wide, the name gets at least 96, the level
    // exactly 48 and the XP at least 80.
    const int digits = level->fontMetrics().horizontalAdvance(QStringLiteral("0"));
    name->setMinimumWidth(12 * digits);
    level->setFixedWidth(6 * digits);
    xp->setMinimumWidth(10 * digits);
    QPalette colours = failure->palette();
    colours.setColor(QPalette::WindowText, QColor(0xa0, 0x10, 0x10));
    failure->setPalette(colours);
    failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Qt leaves a child added to an already visible parent hidden until it is shown explicitly.
    for (QWidget* widget : Widgets())
        widget->setVisible(widget != failure);
}

void CharacterRow::ShowFailure(const QString& message)
{
    constexpr int shownLength = 100;
    // A message of 100 characters stays whole; one of 101 becomes its first 99 and an ellipsis,
    // with the full text in the tooltip.
    const QString shown =
        message.size() > shownLength ? message.left(shownLength - 1) + QChar(0x2026) : message;
    if (failure->text() != shown)
        failure->setText(shown);
    failure->setToolTip(message.size() > shownLength ? message : QString());
    failure->setAccessibleDescription(message);
    const bool failed = !message.isEmpty();
    failure->setVisible(failed);
    for (QWidget* result : {encounter, share, after, reaches})
        result->setVisible(!failed);
}

CharacterRow::~CharacterRow()
{
    // A Remove button is deleted from its own click: once the event is over.
    for (QWidget* widget : Widgets()) {
        // Deletion waits for the event loop, so hiding takes the widget out of view at once.
        widget->hide();
        widget->deleteLater();
    }
}

// A widget missing from this list would be neither shown by the constructor nor deleted with the
// row.
QList<QWidget*> CharacterRow::Widgets() const
{
    return {name, level, xp, present, encounter, share, after, reaches, remove, failure};
}

QString CharacterRow::Person(int number) const
{
    const QString named = name->text().trimmed();
    return named.isEmpty() ? QStringLiteral("character %1").arg(number) : named;
}

// Must run again when the number or the typed name changes, or the old wording stays.
void CharacterRow::NameFields(int number)
{
    const QString person = Person(number);
    name->setAccessibleName(QStringLiteral("Name of character %1").arg(number));
    level->setAccessibleName(QStringLiteral("Level of %1").arg(person));
    xp->setAccessibleName(QStringLiteral("XP of %1").arg(person));
    QString capital = person;
    // Person never returns an empty string, so there is a first character: "character 3" becomes
    // "Character 3".
    capital[0] = capital[0].toUpper();
    present->setAccessibleName(QStringLiteral("%1 is present").arg(capital));
    remove->setAccessibleName(QStringLiteral("Remove %1").arg(person));
    encounter->setAccessibleDescription(QStringLiteral("Encounter of %1").arg(person));
    share->setAccessibleDescription(QStringLiteral("Share of %1").arg(person));
    after->setAccessibleDescription(QStringLiteral("New XP of %1").arg(person));
    reaches->setAccessibleDescription(QStringLiteral("Level %1 reaches").arg(person));
}

void CharacterRow::SetReadOnly(bool readOnly)
{
    name->setReadOnly(readOnly);
    level->setReadOnly(readOnly);
    xp->setReadOnly(readOnly);
    // A check box and a button have no read-only state, so they are disabled instead.
    present->setEnabled(!readOnly);
    remove->setEnabled(!readOnly);
}
