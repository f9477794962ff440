#include "platform/tform.h"

#include "platform/eventbinding.h"
#include "platform/tbutton.h"

#include <QFont>
#include <QPalette>
#include <QStringList>
#include <QTimer>

#include <cstdlib>

namespace {

// The designed face is rarely installed outside Windows; this one has the same widths, so
// every caption fits the place it was drawn for.
const QString fallbackFace = QStringLiteral("Liberation Sans");

} // namespace

TForm::TForm(QWidget* parent) : QScrollArea(parent), client_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    setWidget(client_);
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
    BindEvents();
    move(left_, top_);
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

// Decoding the icon's images is the largest cost left before the window maps, so the title
// bar gets it just after.
void TForm::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (!icon_.isNull() && windowIcon().cacheKey() != icon_.cacheKey())
        QTimer::singleShot(0, this, [this] { setWindowIcon(icon_); });
}

void TForm::ApplyFont()
{
    if (fontName_.isEmpty())
        return;
    QFont designed = font();
    designed.setFamilies({fontName_, fallbackFace});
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

void TForm::BindEvents()
{
    for (TButton* button : findChildren<TButton*>())
        if (!button->OnClick().isEmpty())
            button->SetClickHandler(BindHandler(this, button->OnClick(), button));
}
