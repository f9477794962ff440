#include "controls/tform.h"

#include "controls/dispatch.h"
#include "controls/installedface.h"
#include "controls/tbutton.h"
#include "controls/tedit.h"
#include "os/system.h"

#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QTimer>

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
    place_.Move();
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
    place_.Showing();
    QScrollArea::showEvent(event);
    if (!iconFile_.isEmpty() && !std::exchange(iconShown_, true))
        QTimer::singleShot(0, this, [this] {
            setWindowIcon(QIcon(iconFile_));
            System::SetTaskbarIcon(this);
        });
}

void TForm::moveEvent(QMoveEvent* event)
{
    QScrollArea::moveEvent(event);
    place_.Moved();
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
    if (client_->layout())
        return;
    const QRect extent = client_->childrenRect();
    client_->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
}
