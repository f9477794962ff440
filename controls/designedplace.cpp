#include "controls/designedplace.h"

#include "controls/outerframe.h"
#include "os/system.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

QPoint DesignedPlace::OnScreen(QPoint wanted, QSize outer, std::span<const Screen> screens)
{
    if (screens.empty())
        return wanted;
    const auto at = std::ranges::find_if(
        screens, [wanted](const Screen& screen) { return screen.geometry.contains(wanted); });
    const Screen& screen = at != screens.end() ? *at : screens.front();
    const QRect& area = screen.available;
    // At a fractional scale a logical pixel is no whole number of the screen's own, and the
    // place is rounded to them: the far edge is reckoned in the screen's pixels, so that no
    // row of the window is left beyond it.
    const qreal ratio = screen.ratio;
    const auto within = [ratio](int place, int start, int extent, int side) {
        const qreal edge = std::round((start + extent) * ratio) - std::ceil(side * ratio);
        const int last = static_cast<int>(std::floor(edge / ratio));
        return std::clamp(place, start, std::max(start, last));
    };
    return {within(wanted.x(), area.x(), area.width(), outer.width()),
            within(wanted.y(), area.y(), area.height(), outer.height())};
}

QPoint DesignedPlace::Kept(QPoint wanted) const
{
    if (System::PlacesWindows())
        return wanted;
    // In Qt's order, the primary screen first, as QGuiApplication::screenAt looks through them.
    std::vector<Screen> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(
            {screen->geometry(), screen->availableGeometry(), screen->devicePixelRatio()});
    // The frame is known only once a window manager has framed the window.
    const QSize outer = window_->frameGeometry().size().expandedTo(window_->size());
    return OnScreen(wanted, outer, screens);
}

void DesignedPlace::Move()
{
    window_->move(Kept(designed_));
}

// The window exists but is not yet on the screen; a maximised or minimised one keeps the place
// Qt gave it.
void DesignedPlace::Showing()
{
    if (!std::exchange(placed_, true) && window_->windowState() == Qt::WindowNoState)
        PlaceOuter(window_, Kept(designed_));
}

// Before it is shown a window's frame is unknown. Once a window manager has framed it, the
// frame too must lie on the screen: the window is moved again, once, if it does not. A
// maximised or minimised window is where the system put it.
void DesignedPlace::Moved()
{
    if (framePlaced_ || !window_->isVisible() || window_->frameGeometry().size() == window_->size())
        return;
    if (window_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    framePlaced_ = true;
    const QPoint framed = window_->frameGeometry().topLeft();
    if (const QPoint place = Kept(framed); place != framed)
        window_->move(place);
}
