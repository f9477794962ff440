#include "controls/tcspinedit.h"

#include "controls/coretext.h"
#include "controls/decimalseparator.h"
#include "controls/tspinbutton.h"

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

constexpr int buttonWidth = 15;

} // namespace

TCSpinEdit::TCSpinEdit(QWidget* parent) : TEdit(parent), button_(new TSpinButton(this))
{
    // Typed keys are filtered below; pasted or dropped text is not, and needs not be,
    // since reading converts any text or falls back to the minimum. An input method's text
    // would pass the filter, so the field takes none.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setTextMargins(0, 0, buttonWidth, 0);
    connect(button_, &TSpinButton::Pressed, this, &TCSpinEdit::EnteredByOtherPart);
    connect(button_, &TSpinButton::UpClick, this, &TCSpinEdit::UpClick);
    connect(button_, &TSpinButton::DownClick, this, &TCSpinEdit::DownClick);
}

void TCSpinEdit::Write(const std::vector<std::u16string>& texts)
{
    for (const std::u16string& text : texts)
        setText(QtText(text));
}

int TCSpinEdit::Value()
{
    const SpinEditRules::Read read = rules_.Value(CoreText(text()));
    Write(read.writes);
    return read.value;
}

void TCSpinEdit::setValue(int value)
{
    setText(QtText(rules_.ValueText(value)));
}

int TCSpinEdit::PeekValue() const
{
    return rules_.PeekValue(CoreText(text()));
}

int TCSpinEdit::CheckValue(long long value) const
{
    return rules_.CheckValue(value);
}

void TCSpinEdit::Step(int delta)
{
    if (isReadOnly()) {
        QApplication::beep();
        return;
    }
    Write(rules_.Step(CoreText(text()), delta));
    // A step is the one change a screen reader hears as a new value: typing is echoed as
    // text, and the clamp on leaving would be a bare number heard after the field is gone.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, PeekValue());
        QAccessible::updateAccessibility(&changed);
    }
    // As in spin boxes, the new value is selected, so what is typed next replaces it.
    if (style()->styleHint(QStyle::SH_SpinBox_SelectOnStep, nullptr, this))
        selectAll();
}

void TCSpinEdit::UpClick()
{
    Step(1);
}

void TCSpinEdit::DownClick()
{
    Step(-1);
}

bool TCSpinEdit::IsValidChar(QChar c) const
{
    return rules_.IsValidChar(c.unicode(), DecimalSeparator().unicode());
}

bool TCSpinEdit::IsValidText(const QString& text) const
{
    return rules_.IsValidText(CoreText(text), DecimalSeparator().unicode());
}

void TCSpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        UpClick();
        return;
    case Qt::Key_Down:
        DownClick();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QApplication::beep();
        return; // taken here, so it never reaches a default button either
    default:
        break;
    }
    // Ctrl and Ctrl+Shift combinations (cut, paste, select all...) are control characters,
    // not text; with Alt as well (AltGr on Windows) they type characters like any key.
    const auto modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const bool control = modifiers == Qt::ControlModifier;
    if (!control && !event->text().isEmpty() && !IsValidText(event->text())) {
        QApplication::beep();
        return;
    }
    TEdit::keyPressEvent(event);
}

void TCSpinEdit::ReplaceText(int start, int end, const QString& text)
{
    if (isReadOnly())
        return;
    TEdit::ReplaceText(start, end, text);
    EditedFromOutside();
}

void TCSpinEdit::dropEvent(QDropEvent* event)
{
    TEdit::dropEvent(event);
    EditedFromOutside();
}

void TCSpinEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // What an input method commits passes the key filter, character by character.
    const QString commit = event->commitString();
    if (!IsValidText(commit)) {
        QApplication::beep();
        const QString kept =
            QtText(rules_.Keep(CoreText(commit), DecimalSeparator().unicode()).text);
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
        TEdit::inputMethodEvent(&filtered);
        if (!kept.isEmpty())
            EditedFromOutside();
        return;
    }
    TEdit::inputMethodEvent(event);
    // Text still being composed is not the field's yet.
    if (!event->commitString().isEmpty())
        EditedFromOutside();
}

// After the edit has been made, so that every change of the text is told in its order.
void TCSpinEdit::EditedFromOutside()
{
    Write(rules_.EditedFromOutside(CoreText(text()), Entered()));
}

void TCSpinEdit::Exited()
{
    Write(rules_.Exited(CoreText(text())));
}

void TCSpinEdit::resizeEvent(QResizeEvent* event)
{
    TEdit::resizeEvent(event);
    QStyleOptionFrame frame;
    initStyleOption(&frame);
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
    button_->setGeometry(width() - border - buttonWidth, border, buttonWidth,
                         height() - 2 * border);
}
