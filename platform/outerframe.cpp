#include "platform/outerframe.h"

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cmath>

#ifdef Q_OS_WIN
#include <QGuiApplication>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The outer rectangle's margins around the client area, in the system's pixels, and the
// number of them to a device-independent pixel.
struct NativeMargins {
    QMargins pixels;
    qreal ratio;
};

std::optional<NativeMargins> Native([[maybe_unused]] QWidget* window)
{
#ifdef Q_OS_WIN
    // The headless platform of the tests has no native windows.
    if (QGuiApplication::platformName() != QLatin1String("windows"))
        return std::nullopt;
    const auto handle = reinterpret_cast<HWND>(window->winId());
    RECT outer{};
    RECT client{};
    POINT origin{0, 0};
    if (!GetWindowRect(handle, &outer) || !GetClientRect(handle, &client) ||
        !ClientToScreen(handle, &origin))
        return std::nullopt;
    return NativeMargins{QMargins(origin.x - outer.left, origin.y - outer.top,
                                  outer.right - origin.x - client.right,
                                  outer.bottom - origin.y - client.bottom),
                         window->devicePixelRatioF()};
#else
    return std::nullopt;
#endif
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
