/*
 * Makes the widgets of a monster group's row, turns its CR text into `reading` and shows the
 * refusal that gave, if there is one. The constructor sets the cell to "1" and reads the same "1",
 * so text and reading agree from the start. After that nothing here listens to the cell: the owner
 * calls ReadCR when the text changes, then Mark, which shows the last reading without making a new
 * one.
 */
#include "sheet/grouprow.h"

#include "controls/coretext.h"
#include "controls/tbutton.h"
#include "controls/tcspinedit.h"
#include "controls/tedit.h"
#include "controls/tlabel.h"

namespace {

// About a hundred characters of a message fit the row; the rest is in its description.
constexpr int shownLength = 100;

} // namespace

GroupRow::GroupRow(QWidget* parent)
    : number(new TLabel(parent)), count(new TCSpinEdit(parent)), cr(new TEdit(parent)),
      message(new TLabel(parent)), remove(new TButton(parent))
{
    count->SetForgetsHistoryOnLeave(true);
    cr->SetForgetsHistoryOnLeave(true);
    count->setMinValue(1);
    count->setMaxValue(99);
    count->setValue(1);
    cr->setText(QStringLiteral("1"));
    reading = ReadChallengeRating(u"1", separator);
    remove->setCaption(QStringLiteral("Remove"));
    QPalette colours = message->palette();
    colours.setColor(QPalette::WindowText, QColor(0xa0, 0x10, 0x10));
    message->setPalette(colours);
    message->setTextFormat(Qt::PlainText);
    const int digits = count->fontMetrics().horizontalAdvance(QStringLiteral("0"));
    count->setFixedWidth(6 * digits);
    cr->setMinimumWidth(8 * digits);
    for (QWidget* widget : Widgets())
        widget->show();
}

GroupRow::~GroupRow()
{
    // The row can be destroyed from inside its own Remove button's click, so the widgets are
    // hidden now and deleted once control is back in the event loop.
    for (QWidget* widget : Widgets()) {
        widget->hide();
        widget->deleteLater();
    }
}

QList<QWidget*> GroupRow::Widgets() const
{
    return {number, count, cr, message, remove};
}

void GroupRow::NameFields(int n)
{
    number->setCaption(QString::number(n));
    count->setAccessibleName(QStringLiteral("Count of group %1").arg(n));
    cr->setAccessibleName(QStringLiteral("CR of group %1").arg(n));
    remove->setAccessibleName(QStringLiteral("Remove group %1").arg(n));
}

void GroupRow::SetReadOnly(bool readOnly)
{
    count->setReadOnly(readOnly);
    cr->setReadOnly(readOnly);
    remove->setEnabled(!readOnly);
}

void GroupRow::ReadCR(char16_t typedWith)
{
    separator = typedWith;
    reading = ReadChallengeRating(CoreText(cr->text()), separator);
}

void GroupRow::Mark(bool settled)
{
    const QString whole = reading.error ? QtText(*reading.error) : QString();
    // A message of 130 characters shows its first 99 and an ellipsis, 100 in all; one of exactly
    // 100 is shown whole.
    const QString shown =
        whole.size() > shownLength ? whole.left(shownLength - 1) + QChar(0x2026) : whole;
    if (message->text() == shown)
        return;
    // An older refusal is cleared here too, as it no longer fits the text.
    if (!settled && !shown.isEmpty()) {
        message->clear();
        return;
    }
    message->setText(shown);
    message->setToolTip(whole.size() > shownLength ? whole : QString());
    cr->setAccessibleDescription(whole);
}
