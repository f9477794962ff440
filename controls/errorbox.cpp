#include "controls/errorbox.h"

#include "controls/installedface.h"
#include "controls/outerframe.h"
#include "os/system.h"

#include <QAccessible>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Laying text out takes time in proportion to its length; past this many characters the box
// shows the message's start and end, so it opens at once for any length.
constexpr qsizetype shownLimit = 10000;
// The widest the text runs before it wraps, in average characters.
constexpr int lineCharacters = 60;

QString Shortened(const QString& message)
{
    if (message.size() <= shownLimit)
        return message;
    qsizetype head = shownLimit / 2;
    qsizetype tail = message.size() - shownLimit / 2;
    // A character outside the basic plane is kept whole or left out whole.
    if (message[head - 1].isHighSurrogate())
        --head;
    if (message[tail].isLowSurrogate())
        ++tail;
    const QString gap =
        QStringLiteral(" \u2026 (%1 more characters; Ctrl+C copies them all) \u2026 ")
            .arg(tail - head);
    return message.first(head) + gap + message.sliced(tail);
}

int Spacing(const QStyle* style, QStyle::PixelMetric metric)
{
    return std::max(style->pixelMetric(metric), 6); // some styles leave it to the controls
}

} // namespace

// A title and a close button, as a message box asks for: where Qt draws the title bar itself
// (on Wayland), a dialog would otherwise offer to minimise and maximise a box of fixed size.
ErrorBox::ErrorBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      icon_(new QLabel(this)), text_(new QTextEdit(this))
{
    setModal(true);
    // Where the system's face may be missing (Windows), the window's fallback rather than
    // whatever face the font system substitutes.
    if (System::SystemFaceMayBeMissing()) {
        QFont face = font();
        face.setFamilies(InstalledFace(face.family()));
        setFont(face);
    }
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, this);
    icon_->setPixmap(icon.pixmap(QSize(side, side), devicePixelRatio()));

    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->viewport()->setAutoFillBackground(false);
    text_->document()->setDocumentMargin(0);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(Spacing(style(), QStyle::PM_LayoutHorizontalSpacing));
    grid->setVerticalSpacing(Spacing(style(), QStyle::PM_LayoutVerticalSpacing));
    grid->addWidget(icon_, 0, 0, Qt::AlignTop);
    grid->addWidget(text_, 0, 1, Qt::AlignVCenter);
    grid->addWidget(buttons, 1, 0, 1, 2);
}

void ErrorBox::Run(const QString& title, const QString& message, QWidget* owner)
{
    if (parentWidget() != owner)
        setParent(owner, windowFlags()); // transient for the owner, and shown over it
    message_ = message;
    setWindowTitle(title);
    text_->setPlainText(Shortened(message));
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // With no screen at all (every one unplugged) the box still opens, where Qt puts it.
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(), sizeHint());
    // What the window manager adds around a window: known from the owner, or from this box
    // once it has been shown.
    const QWidget* framed = owner ? owner : this;
    QSize frame = framed->frameGeometry().size() - framed->size();
    if (frame.height() <= 0)
        frame = AssumedFrame();
    // Where the system knows the box's own frame, that one, whole.
    if (const std::optional<QMargins> margins = OuterMargins(this))
        frame = {margins->left() + margins->right(), margins->top() + margins->bottom()};
    Fit(area, frame);
    Place(owner, area, frame);
    ok_->setFocus(Qt::OtherFocusReason);
    exec();
}

QString ErrorBox::ShownText() const
{
    return text_->toPlainText();
}

// Sizes the text to its longest line up to a comfortable width, and to its height up to what
// the area leaves once the icon, the button and the frame have their room; beyond, it scrolls.
void ErrorBox::Fit(const QRect& area, QSize frame)
{
    const auto* grid = static_cast<QGridLayout*>(layout());
    const QMargins margins = grid->contentsMargins();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text_);
    const int besideText = frame.width() + margins.left() + margins.right() +
                           icon_->sizeHint().width() + grid->horizontalSpacing() + scrollBar;
    const int widest =
        std::min(fontMetrics().averageCharWidth() * lineCharacters, area.width() - besideText);
    // Measured apart: the edit's own document follows the edit's width, not the one asked.
    QTextDocument measure;
    measure.setDefaultFont(text_->font());
    measure.setDocumentMargin(0);
    measure.setDefaultTextOption(text_->document()->defaultTextOption());
    measure.setPlainText(text_->toPlainText());
    const int width =
        std::clamp(static_cast<int>(std::ceil(measure.idealWidth())), 1, std::max(widest, 1));
    measure.setTextWidth(width);
    const int height = static_cast<int>(std::ceil(measure.size().height()));
    const int aroundText = frame.height() + margins.top() + margins.bottom() +
                           grid->verticalSpacing() +
                           grid->itemAtPosition(1, 0)->sizeHint().height();
    const int tallest = std::max(area.height() - aroundText, fontMetrics().lineSpacing());
    const bool scrolls = height > tallest;
    text_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    text_->setFixedSize(scrolls ? width + scrollBar : width, std::min(height, tallest));
    text_->verticalScrollBar()->setValue(0);
}

// Before its first showing a window's frame is unknown; a box that assumed none would stand a
// title bar taller than the screen. Room for a generous title bar and border is assumed.
QSize ErrorBox::AssumedFrame() const
{
    const int border = std::max(style()->pixelMetric(QStyle::PM_DefaultFrameWidth), 4);
    const int title = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 32);
    return {2 * border, title + 2 * border};
}

// Centred over the owner, or the screen, and moved as little as needed to lie within the area.
void ErrorBox::Place(QWidget* owner, const QRect& area, QSize frame)
{
    QRect box(QPoint(), sizeHint() + frame);
    box.moveCenter(owner ? owner->frameGeometry().center() : area.center());
    box.moveLeft(
        std::clamp(box.left(), area.left(), std::max(area.left(), area.right() - box.width() + 1)));
    box.moveTop(
        std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() - box.height() + 1)));
    resize(sizeHint()); // as the fixed-size layout will make it
    if (!PlaceOuter(this, box.topLeft()))
        move(box.topLeft());
}

void ErrorBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(message_);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ErrorBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
