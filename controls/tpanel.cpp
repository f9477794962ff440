/*
 * Paints a button-coloured area with up to two nested bevels and a centred caption. The setters
 * store a value and schedule a repaint. paintEvent draws the outer bevel first, and DrawBevel
 * shrinks the rectangle they share, so the inner bevel lands inside it. CaptionArea serves both
 * the painting and CharacterRect, which keeps reported character places in line with the drawn
 * text.
 */
#include "controls/tpanel.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

#include <utility>

namespace {

// One pixel of bevel: light on the top and left for a raised cut, dark for a lowered one.
void DrawBevel(QPainter& painter, QRect& rect, TPanel::TBevelCut cut, const QPalette& colours)
{
    if (cut == TPanel::bvNone)
        return;
    const QColor light = colours.color(QPalette::Light);
    const QColor dark = colours.color(QPalette::Dark);
    const bool raised = cut == TPanel::bvRaised;
    painter.setPen(raised ? light : dark);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(raised ? dark : light);
    // Drawn second, so the bottom-left and top-right corner pixels take this colour.
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    rect.adjust(1, 1, -1, -1);
}

} // namespace

TPanel::TPanel(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void TPanel::setCaption(const QString& caption)
{
    emit CaptionWritten();
    if (caption == caption_)
        return;
    // The old text is kept because the accessibility event below reports both the removed and the
    // inserted text.
    const QString previous = std::exchange(caption_, caption);
    update();
    if (QAccessible::isActive()) {
        QAccessibleTextUpdateEvent changed(this, 0, previous, caption_);
        QAccessible::updateAccessibility(&changed);
    }
}

void TPanel::setBevelInner(TBevelCut cut)
{
    inner_ = cut;
    update();
}

void TPanel::setBevelOuter(TBevelCut cut)
{
    outer_ = cut;
    update();
}

// Inside the bevels, where the caption is centred.
QRect TPanel::CaptionArea() const
{
    // A bevel that is present takes one pixel per side: with one bevel, a 100 by 20 panel leaves
    // 98 by 18 at (1, 1).
    const int bevels = (outer_ != bvNone) + (inner_ != bvNone);
    return rect().adjusted(bevels, bevels, -bevels, -bevels);
}

QRect TPanel::CharacterRect(int offset) const
{
    if (offset < 0 || offset >= caption_.size())
        return {};
    const QFontMetrics metrics(font());
    const QRect shown = metrics.boundingRect(CaptionArea(), Qt::AlignCenter, caption_);
    return {shown.left() + metrics.horizontalAdvance(caption_.left(offset)), shown.top(),
            metrics.horizontalAdvance(caption_.at(offset)), shown.height()};
}

void TPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect rect = this->rect();
    painter.fillRect(rect, palette().color(QPalette::Button));
    DrawBevel(painter, rect, outer_, palette());
    DrawBevel(painter, rect, inner_, palette());
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(CaptionArea(), Qt::AlignCenter, caption_);
}
