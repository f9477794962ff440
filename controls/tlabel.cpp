/*
 * Resizes the label to one line of its text whenever the caption or the font changes.
 */
#include "controls/tlabel.h"

#include <QEvent>
#include <QFontMetrics>

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    // Text with markup would be drawn formatted but measured as raw characters.
    setTextFormat(Qt::PlainText);
}

void TLabel::setCaption(const QString& caption)
{
    setText(caption);
    AutoSize();
}

void TLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AutoSize();
}

void TLabel::AutoSize()
{
    const QFontMetrics metrics(font());
    resize(metrics.horizontalAdvance(text()), metrics.height());
}
