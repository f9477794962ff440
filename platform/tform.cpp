#include "platform/tform.h"

#include "platform/eventbinding.h"
#include "platform/tbutton.h"

#include <QFont>
#include <QPalette>
#include <QStringList>

#include <cstdlib>

namespace {

// The designed face is rarely installed outside Windows; this one has the same widths, so
// every caption fits the place it was drawn for.
const QString fallbackFace = QStringLiteral("Liberation Sans");

} // namespace

TForm::TForm(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
}

void TForm::Loaded()
{
    ApplyFont();
    ApplyColor();
    FitClientArea();
    BindEvents();
    move(left_, top_);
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
    if (QWidget* client = widget()) {
        QPalette colours = client->palette();
        const auto role = color_ == clWindow ? QPalette::Base : QPalette::Button;
        colours.setColor(QPalette::Window, colours.color(role));
        client->setPalette(colours);
        client->setAutoFillBackground(true);
    }
}

void TForm::FitClientArea()
{
    if (QWidget* client = widget()) {
        const QRect extent = client->childrenRect();
        client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    }
}

void TForm::BindEvents()
{
    for (TButton* button : findChildren<TButton*>())
        if (!button->OnClick().isEmpty())
            button->SetClickHandler(BindHandler(this, button->OnClick(), button));
}
