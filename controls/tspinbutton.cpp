/*
 * Turns mouse presses on two stacked halves into UpClick and DownClick signals. A left press
 * records its half and starts the timer; moves track whether the pointer is still over that half,
 * and timer ticks and the release step only while it is. Stop ends the press, whether by release,
 * hiding, disabling, deactivation or a modal window. pressed_ and underPointer_ hold the state of
 * the press, which painting reads through IsDown.
 */
#include "controls/tspinbutton.h"

#include <QContextMenuEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <qdrawutil.h>

TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, &TSpinButton::Repeat);
}

TSpinButton::Part TSpinButton::PartAt(QPoint point) const
{
    if (!rect().contains(point))
        return Part::None;
    // An odd height gives its extra row to Down, as in PartRect: at height 17, Up has rows 0 to 7
    // and Down 8 to 16.
    return point.y() < height() / 2 ? Part::Up : Part::Down;
}

QRect TSpinButton::PartRect(Part part) const
{
    const int half = height() / 2;
    return part == Part::Up ? QRect(0, 0, width(), half) : QRect(0, half, width(), height() - half);
}

void TSpinButton::mousePressEvent(QMouseEvent* event)
{
    // Any press enters the field; only the left button steps.
    emit Pressed();
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = PartAt(event->position().toPoint());
    if (pressed_ == Part::None)
        return;
    underPointer_ = true;
    repeat_.start(initialDelayMs);
    update();
}

void TSpinButton::mouseMoveEvent(QMouseEvent* event)
{
    // Qt keeps sending moves here while the button is held, even from outside the widget, where
    // PartAt gives None.
    const bool under = pressed_ != Part::None && PartAt(event->position().toPoint()) == pressed_;
    if (under != underPointer_) {
        underPointer_ = under;
        update();
    }
}

void TSpinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || pressed_ == Part::None)
        return;
    underPointer_ = PartAt(event->position().toPoint()) == pressed_;
    // Step comes before Stop because it reads pressed_, which Stop clears.
    if (underPointer_)
        Step();
    Stop();
}

void TSpinButton::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // the edit's menu belongs to the edit, not to its buttons
}

void TSpinButton::hideEvent(QHideEvent*)
{
    Stop();
}

bool TSpinButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked: // the modal window takes the release
    case QEvent::WindowDeactivate:
        Stop();
        break;
    case QEvent::EnabledChange:
        if (!isEnabled())
            Stop();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TSpinButton::Repeat()
{
    // The first tick ends the long delay, so ticks fall at about 400, 500 and 600 ms. The interval
    // shortens even when the pointer is away and nothing steps.
    repeat_.setInterval(repeatDelayMs);
    if (underPointer_)
        Step();
}

void TSpinButton::Step()
{
    if (pressed_ == Part::Up)
        emit UpClick();
    else if (pressed_ == Part::Down)
        emit DownClick();
}

void TSpinButton::Stop()
{
    // Several events can end the same press; later calls find nothing to do.
    if (pressed_ == Part::None)
        return;
    repeat_.stop();
    pressed_ = Part::None;
    underPointer_ = false;
    update();
}

void TSpinButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (const Part part : {Part::Up, Part::Down}) {
        const QRect box = PartRect(part);
        const QBrush face = palette().brush(QPalette::Button);
        qDrawWinButton(&painter, box, palette(), IsDown(part), &face);
        // A small solid triangle, nudged by a pixel while pressed as classic buttons do.
        const QPoint centre = box.center() + (IsDown(part) ? QPoint(1, 1) : QPoint(0, 0));
        const int dy = part == Part::Up ? -1 : 1;
        QPolygon arrow;
        // For Up, dy is -1, so the base lies one pixel below the centre and the tip two above;
        // Down mirrors this.
        arrow << QPoint(centre.x() - 3, centre.y() - dy) << QPoint(centre.x() + 3, centre.y() - dy)
              << QPoint(centre.x(), centre.y() + 2 * dy);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::ButtonText));
        painter.drawPolygon(arrow);
    }
}
