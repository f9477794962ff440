#include "controls/tform.h"

#include "controls/dispatch.h"
#include "controls/installedface.h"
#include "controls/outerframe.h"
#include "controls/tbutton.h"
#include "controls/tedit.h"
#include "os/system.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

TForm::TForm(QWidget* parent) : QScrollArea(parent), client_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setWidget(client_);
    // What the scroll area made for itself (its viewport and scroll bars); the description
    // then creates the controls on the form, and AdoptControls moves every other child into
    // the client area.
    ownChildren_ = children();
}

void TForm::setFontName(const QString& name)
{
    fontName_ = name;
    ApplyFont();
}

void TForm::setFontHeight(int height)
{
    fontHeight_ = height;
    ApplyFont();
}

void TForm::Loaded()
{
    AdoptControls();
    ApplyColor();
    FitClientArea();
    move(OnScreen(QPoint(left_, top_)));
}

// The designed place, where the whole window fits on the screen it falls on; otherwise moved
// just far enough to lie within that screen's available area. It is scaled with the window,
// so a small screen at a high scale can leave most of the window below its edge. Where the
// system places windows itself (Wayland), the place asked for is not used anyway.
QPoint TForm::OnScreen(QPoint designed) const
{
    if (System::PlacesWindows())
        return designed;
    const QScreen* screen = QGuiApplication::screenAt(designed);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return designed;
    const QRect area = screen->availableGeometry();
    // The frame is known only once a window manager has framed the window.
    const QSize outer = frameGeometry().size().expandedTo(size());
    // At a fractional scale a logical pixel is no whole number of the screen's own, and the
    // place is rounded to them: the far edge is reckoned in the screen's pixels, so that no
    // row of the window is left beyond it.
    const qreal ratio = screen->devicePixelRatio();
    const auto within = [ratio](int place, int start, int extent, int side) {
        const qreal edge = std::round((start + extent) * ratio) - std::ceil(side * ratio);
        const int last = static_cast<int>(std::floor(edge / ratio));
        return std::clamp(place, start, std::max(start, last));
    };
    return {within(designed.x(), area.x(), area.width(), outer.width()),
            within(designed.y(), area.y(), area.height(), outer.height())};
}

void TForm::ConnectClick(TButton* button, std::function<void()> handler)
{
    button->SetClickHandler([this, button, handler = std::move(handler)] {
        LeaveFields(this, button);
        Dispatch(handler);
    });
}

// The description creates the controls on the form itself; they belong in the scrolled
// client area. The move stays within the window, so focus order and font are kept.
void TForm::AdoptControls()
{
    const QObjectList current = children();
    for (QObject* child : current)
        if (auto* control = qobject_cast<QWidget*>(child); control && !ownChildren_.contains(child))
            control->setParent(client_);
}

// Reading the icon's six images is the largest cost left before the window maps, so the
// title bar gets it just after.
void TForm::showEvent(QShowEvent* event)
{
    // The window exists but is not yet on the screen; a maximised or minimised one keeps the
    // place Qt gave it.
    if (!std::exchange(placed_, true) && windowState() == Qt::WindowNoState)
        PlaceOuter(this, OnScreen(QPoint(left_, top_)));
    QScrollArea::showEvent(event);
    if (!iconFile_.isEmpty() && !std::exchange(iconShown_, true))
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(QIcon(iconFile_));
            System::SetTaskbarIcon(this);
        });
}

// Before it is shown a window's frame is unknown. Once a window manager has framed it, the
// frame too must lie on the screen: the window is moved again, once, if it does not. A
// maximised or minimised window is where the system put it.
void TForm::moveEvent(QMoveEvent* event)
{
    QScrollArea::moveEvent(event);
    if (framePlaced_ || !isVisible() || frameGeometry().size() == size())
        return;
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    framePlaced_ = true;
    const QPoint framed = frameGeometry().topLeft();
    if (const QPoint place = OnScreen(framed); place != framed)
        move(place);
}

bool TForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    return System::MainFormMessage(this, message, result) ||
           QScrollArea::nativeEvent(eventType, message, result);
}

void TForm::ApplyFont()
{
    if (fontName_.isEmpty())
        return;
    QFont designed = font();
    designed.setFamilies(InstalledFace(fontName_));
    // The height is in pixels; its sign only says whether it counts the internal leading.
    if (fontHeight_ != 0)
        designed.setPixelSize(std::abs(fontHeight_));
    setFont(designed);
}

void TForm::ApplyColor()
{
    QPalette colours = client_->palette();
    const auto role = color_ == clWindow ? QPalette::Base : QPalette::Button;
    colours.setColor(QPalette::Window, colours.color(role));
    client_->setPalette(colours);
    client_->setAutoFillBackground(true);
}

void TForm::FitClientArea()
{
    const QRect extent = client_->childrenRect();
    client_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}
