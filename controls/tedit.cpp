#include "controls/tedit.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Qt's undo history records each character removed or inserted, in 16 bytes, and clearing it
// keeps the room it once took: the room this bound lets it reach (with the largest edit made at
// once) is what the field holds on to, so it is kept small. Typing by hand never comes near.
constexpr qsizetype historyBound = 16 * 1024;

void Unheard(QAccessibleEvent*) {}

// The stretch one step changed: `from` and `to` share their first `head` and last `tail`
// characters, and differ between them.
struct Stretch {
    qsizetype head;
    qsizetype tail;
};

Stretch Changed(const QString& from, const QString& to)
{
    const qsizetype shorter = std::min(from.size(), to.size());
    Stretch stretch{0, 0};
    while (stretch.head < shorter && from[stretch.head] == to[stretch.head])
        ++stretch.head;
    while (stretch.tail < shorter - stretch.head &&
           from[from.size() - 1 - stretch.tail] == to[to.size() - 1 - stretch.tail])
        ++stretch.tail;
    return stretch;
}

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(std::numeric_limits<int>::max()); // no length limit
    connect(this, &QLineEdit::textEdited, this, &TEdit::Edited);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        // A change that was no edit is a setText, which clears the history.
        if (!std::exchange(edited_, false))
            recorded_ = 0;
        length_ = text.size();
        // Shared with the field's own text until the next edit changes it.
        current_ = text;
        // Any other change of text ends the kept step.
        if (!steppingKept_) {
            kept_ = Kept::None;
            keptBefore_.clear();
            keptAfter_.clear();
        }
    });
    // Told after the edit's own change of text, so an edit finds the selection it replaced.
    connect(this, &QLineEdit::selectionChanged, this, [this] { selected_ = selectionLength(); });
}

// One edit replaces a stretch of text: the selection, what an input method replaces, or what
// a deletion shrank the text by. An undo records nothing: it steps back along the history,
// which keeps what it undid for a redo. A redo is counted as an edit, which only clears sooner.
void TEdit::Edited(const QString& text)
{
    const qsizetype removed =
        std::max({qsizetype{selected_}, qsizetype{replaced_}, length_ - text.size()});
    const qsizetype inserted = std::max<qsizetype>(text.size() - (length_ - removed), 0);
    if (!isRedoAvailable())
        recorded_ += removed + inserted + 1; // and the step that parts it from the edit before
    edited_ = true;
    if (recorded_ <= historyBound)
        return;
    // The text this edit started from, which the kept step leads back to. Until this edit
    // Qt shares it with the field, so keeping it costs nothing more.
    before_ = current_;
    // Once the edit is done, whichever way it came (a key, the menu, a drop, an input method,
    // an assistive tool): Qt is still in the middle of it here.
    if (!std::exchange(clearQueued_, true))
        QMetaObject::invokeMethod(this, &TEdit::ClearHistory, Qt::QueuedConnection);
}

void TEdit::inputMethodEvent(QInputMethodEvent* event)
{
    replaced_ = event->replacementLength();
    QLineEdit::inputMethodEvent(event);
    replaced_ = 0;
    composing_ = !event->preeditString().isEmpty();
}

// Setting the text clears the history. The same text, caret and selection are set back, so
// nothing changes that anyone could see or hear: no signal, and no accessibility event, which
// a screen reader would take for the whole text deleted and typed again. The latest edit is
// kept apart, as the texts before and after it (two bytes a character, where Qt's history
// takes sixteen), so that a mistaken paste can always be undone.
void TEdit::ClearHistory()
{
    clearQueued_ = false;
    QString before = std::exchange(before_, QString());
    // Setting the text would end what is being composed; the next edit comes back here.
    if (composing_ || recorded_ <= historyBound)
        return;
    ForgetHistory();
    keptBefore_ = std::move(before);
    keptAfter_ = text();
    kept_ = Kept::Undo;
}

// Qt's history cleared by setting the same text, unseen and unheard.
void TEdit::ForgetHistory()
{
    recorded_ = 0;
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = selectionLength();
    const bool modified = isModified();
    const QSignalBlocker quiet(this);
    const QAccessible::UpdateHandler heard = QAccessible::installUpdateHandler(Unheard);
    setText(text());
    if (length > 0) {
        const int anchor = cursor == start ? start + length : start;
        setSelection(anchor, cursor - anchor);
    } else {
        setCursorPosition(cursor);
    }
    setModified(modified);
    QAccessible::installUpdateHandler(heard);
}

bool TEdit::StepKept(bool back)
{
    if (isReadOnly() || kept_ != (back ? Kept::Undo : Kept::Redo))
        return false;
    const QString to = back ? keptBefore_ : keptAfter_;
    const Stretch stretch = Changed(back ? keptAfter_ : keptBefore_, to);
    const auto length = static_cast<int>(to.size() - stretch.head - stretch.tail);
    const auto head = static_cast<int>(stretch.head);
    steppingKept_ = true;
    setText(to);
    steppingKept_ = false;
    // As Qt's own undo leaves a paste: what came back selected; as its redo, the caret after
    // what was made again.
    if (back && length > 0)
        setSelection(head, length);
    else
        setCursorPosition(head + length);
    setModified(true);
    kept_ = back ? Kept::Redo : Kept::Undo;
    return true;
}

void TEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->matches(QKeySequence::Undo) && StepKept(true)) ||
        (event->matches(QKeySequence::Redo) && StepKept(false)))
        return;
    QLineEdit::keyPressEvent(event);
}

// Qt's Undo and Redo know only its own history, which is empty while a step is kept.
void TEdit::contextMenuEvent(QContextMenuEvent* event)
{
    const QPointer<QMenu> menu = createStandardContextMenu();
    if (!menu)
        return;
    if (kept_ != Kept::None) {
        for (QAction* action : menu->actions()) {
            const bool back = action->text().startsWith(QLineEdit::tr("&Undo"));
            if (!back && !action->text().startsWith(QLineEdit::tr("&Redo")))
                continue;
            action->disconnect(this);
            action->setEnabled(kept_ == (back ? Kept::Undo : Kept::Redo));
            connect(action, &QAction::triggered, this, [this, back] { StepKept(back); });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TEdit::setParentColor(bool parentColor)
{
    parentColor_ = parentColor;
    ApplyColor();
}

void TEdit::ApplyColor()
{
    if (!parentColor_ || !parentWidget()) {
        setPalette(QPalette());
        return;
    }
    QPalette colours = palette();
    colours.setColor(QPalette::Base, parentWidget()->palette().color(QPalette::Window));
    setPalette(colours);
}

void TEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange && parentColor_)
        ApplyColor();
}

void TEdit::focusInEvent(QFocusEvent* event)
{
    // A field that lost the focus while the window was inactive was never told.
    LeaveFields(window(), this);
    entered_ = true;
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:
        // Where the press landed decides: the mouse press that follows tells.
        enteredByMouse_ = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        // Coming back to the window or from a menu is not entering the field; the first
        // focus a window gives its first field is.
        if (!leftWithWindow_)
            selectAll();
        break;
    default:
        selectAll();
    }
    leftWithWindow_ = false;
}

void TEdit::focusOutEvent(QFocusEvent* event)
{
    enteredByMouse_ = false;
    leftWithWindow_ =
        event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
    if (!leftWithWindow_)
        Leave();
    QLineEdit::focusOutEvent(event);
}

void TEdit::ReplaceText(int start, int end, const QString& text)
{
    if (isReadOnly())
        return;
    const QString old = this->text();
    const int size = static_cast<int>(old.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    setText(old.left(start) + text + old.mid(end));
    setCursorPosition(start + static_cast<int>(text.size()));
}

QRect TEdit::CharacterRect(int offset) const
{
    const QString shown = text();
    if (offset < 0 || offset >= shown.size())
        return {};
    // The caret is the one place the edit reports; the characters lie at their advances
    // from it, which also follows the text when it is scrolled. Vertically the line is
    // centred, as the edit draws it: the caret's own top is stale until the edit is painted.
    const QFontMetrics metrics(font());
    const QRect caret = cursorRect();
    const int x = caret.center().x() + metrics.horizontalAdvance(shown.left(offset)) -
                  metrics.horizontalAdvance(shown.left(cursorPosition()));
    const int lineHeight = std::min(metrics.height(), height());
    return {x, (height() - lineHeight) / 2, metrics.horizontalAdvance(shown.at(offset)),
            lineHeight};
}

void TEdit::Leave()
{
    if (!std::exchange(entered_, false))
        return;
    Exited();
    if (!forgetsHistory_ || composing_)
        return;
    if (recorded_ > 0)
        ForgetHistory();
    kept_ = Kept::None;
    keptBefore_.clear();
    keptAfter_.clear();
}

void LeaveFields(QWidget* window, const QWidget* except)
{
    for (TEdit* field : window->findChildren<TEdit*>())
        if (field != except)
            field->Leave();
}

void TEdit::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    if (enteredByMouse_ && event->button() != Qt::LeftButton)
        selectAll();
    enteredByMouse_ = false;
}

void TEdit::EnteredByOtherPart()
{
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    else if (enteredByMouse_)
        selectAll();
    enteredByMouse_ = false;
}
