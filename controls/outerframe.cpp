#include "controls/outerframe.h"

#include "os/system.h"

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cmath>

namespace {

// The outer rectangle's margins around the client area, in the system's pixels, and the
// number of them to a device-independent pixel.
struct NativeMargins {
    QMargins pixels;
    qreal ratio;
};

std::optional<NativeMargins> Native(QWidget* window)
{
    const std::optional<QMargins> pixels = System::FrameMargins(window);
    if (!pixels)
        return std::nullopt;
    return NativeMargins{*pixels, window->devicePixelRatioF()};
}

} // namespace

std::optional<QMargins> OuterMargins(QWidget* window)
{
    const std::optional<NativeMargins> native = Native(window);
    if (!native)
        return std::nullopt;
    // Rounded up: what must fit within an area is never taken as smaller than it is.
    const auto up = [&](int pixels) { return static_cast<int>(std::ceil(pixels / native->ratio)); };
    const QMargins& m = native->pixels;
    return QMargins(up(m.left()), up(m.top()), up(m.right()), up(m.bottom()));
}

bool PlaceOuter(QWidget* window, QPoint topLeft)
{
    const std::optional<NativeMargins> native = Native(window);
    if (!native)
        return false;
    // A client rectangle is placed as given, with no border left out.
    const QPointF client =
        QPointF(topLeft) + QPointF(native->pixels.left(), native->pixels.top()) / native->ratio;
    window->setGeometry(QRect(client.toPoint(), window->size()));
    return true;
}
