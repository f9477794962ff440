#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <span>

class QWidget;

// A top-level window's designed place on the screen, and the keeping of the window there. The
// window stands at its designed place where the whole of it fits on the screen the place falls
// on; otherwise it is moved just far enough to lie within that screen's available area. The
// place is scaled with the window, so a small screen at a high scale can leave most of the
// window below its edge. Before a window is shown its frame is unknown: once a window manager
// has framed it, the frame too is kept on the screen, by one more move. Where the system
// places windows itself (Wayland), the place asked for is not used anyway.
class DesignedPlace {
public:
    // What the placement reads of a screen: the whole of it and the part that windows may take
    // (without a panel, say), in logical pixels, and how many of its own pixels make one.
    struct Screen {
        QRect geometry;
        QRect available;
        qreal ratio = 1;
    };

    explicit DesignedPlace(QWidget* window) : window_(window) {}

    QPoint Designed() const { return designed_; }
    void SetDesigned(QPoint designed) { designed_ = designed; }

    // Moves the window, not yet shown, to its place at its size now.
    void Move();
    // For the window's showEvent, before the window is on the screen: the outer rectangle goes
    // to the place, once, unless the window shows maximised, minimised or full screen.
    void Showing();
    // For the window's moveEvent: the second look, once the frame is known.
    void Moved();

    // Where an outer rectangle of `outer` that asks for `wanted` stands: on the first of
    // `screens` whose geometry holds `wanted`, else on the first (the primary, as in Qt's list),
    // within that screen's available area. With no screen, where it asked.
    static QPoint OnScreen(QPoint wanted, QSize outer, std::span<const Screen> screens);

private:
    // OnScreen for this window, its outer size and the screens there are now.
    QPoint Kept(QPoint wanted) const;

    QWidget* window_;
    QPoint designed_;
    bool placed_ = false;
    bool framePlaced_ = false;
};
