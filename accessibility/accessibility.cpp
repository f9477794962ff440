#include "accessibility/accessibility.h"

#include "accessibility/announcer.h"
#include "controls/errorbox.h"
#include "controls/tcspinedit.h"
#include "controls/tform.h"
#include "controls/tlabel.h"
#include "controls/tpanel.h"
#include "os/system.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleObject>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace {

// The characters from start to end, with both ends kept inside the text.
QString Slice(const QString& text, int start, int end)
{
    const int size = static_cast<int>(text.size());
    start = std::clamp(start, 0, size);
    end = std::clamp(end, start, size);
    return text.mid(start, end - start);
}

// Text as the system's accessibility layer can carry it. AT-SPI's D-Bus strings hold neither a
// NUL nor a lone surrogate: there each shows as a visible stand-in of one code unit, so that
// offsets into the text stay where they were.
QString Carried(QString text)
{
    if (System::AccessibilityCarriesAnyText())
        return text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isNull()) {
            text[i] = QChar(0x2400); // SYMBOL FOR NULL
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            text[i] = QChar::ReplacementCharacter;
        }
    }
    return text;
}

// A field reads as a text field: a screen reader reads, reviews and echoes its text, and edits
// it as the user would.
class EditAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit EditAccessible(TEdit* edit, QAccessible::Role role = QAccessible::EditableText)
        : QAccessibleWidget(edit, role)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TextInterface:
            return static_cast<QAccessibleTextInterface*>(this);
        case QAccessible::EditableTextInterface:
            return static_cast<QAccessibleEditableTextInterface*>(this);
        default:
            return QAccessibleWidget::interface_cast(type);
        }
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Carried(Edit()->text());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(int start, int end) const override
    {
        return Carried(Slice(Edit()->text(), start, end));
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Edit()->deselect(); }

    void setSelection(int, int start, int end) override
    {
        const int size = characterCount();
        start = std::clamp(start, 0, size);
        Edit()->setSelection(start, std::clamp(end, 0, size) - start);
    }

    QRect characterRect(int offset) const override
    {
        const QRect rect = Edit()->CharacterRect(offset);
        return rect.isEmpty() ? rect : rect.translated(Edit()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = Edit()->mapFromGlobal(point);
        if (!Edit()->rect().contains(local))
            return -1;
        return std::min(Edit()->cursorPositionAt(local), characterCount() - 1);
    }

    void scrollToSubstring(int start, int) override { setCursorPosition(start); }

    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        Edit()->ReplaceText(start, end, text);
    }

    // UI Automation's Value pattern sets the whole text this way.
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value)
            replaceText(0, characterCount(), text);
        else
            QAccessibleWidget::setText(t, text);
    }

protected:
    TEdit* Edit() const { return static_cast<TEdit*>(widget()); }
};

// A whole-number field reads as a spin button that is also a text field, as a stock spin box
// does: its value is its text read.
class SpinEditAccessible : public EditAccessible, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TCSpinEdit* edit) : EditAccessible(edit, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return EditAccessible::interface_cast(type);
    }

    // Reading for a screen reader must not rewrite the field.
    QVariant currentValue() const override { return Spin()->PeekValue(); }
    void setCurrentValue(const QVariant& value) override { Spin()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Spin()->MaxValue(); }
    QVariant minimumValue() const override { return Spin()->MinValue(); }
    QVariant minimumStepSize() const override { return Spin()->Increment(); }

private:
    TCSpinEdit* Spin() const { return static_cast<TCSpinEdit*>(widget()); }
};

// A panel reads as its caption: static, read-only text with no caret or selection, each
// character where it is drawn, so a screen reader's review of the screen finds it.
class PanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Named by its caption as a stock label is, so a screen reader says the label that names
    // it (the labelled-by relation) once, then the number.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Name)
            return Panel()->Caption();
        return QAccessibleWidget::text(t);
    }

    QString text(int start, int end) const override
    {
        return Slice(Panel()->Caption(), start, end);
    }
    int characterCount() const override { return static_cast<int>(Panel()->Caption().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}

    QRect characterRect(int offset) const override
    {
        const QRect rect = Panel()->CharacterRect(offset);
        return rect.isEmpty() ? rect : rect.translated(Panel()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        for (int offset = 0; offset < characterCount(); ++offset)
            if (characterRect(offset).contains(point))
                return offset;
        return -1;
    }

    void scrollToSubstring(int, int) override {}

    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    TPanel* Panel() const { return static_cast<TPanel*>(widget()); }
};

// A caption for the eye only reads as its buddy's name where a review reads by place, and is
// hidden where it reads the elements, or when it has no buddy.
class DecorationAccessible : public QAccessibleWidget {
public:
    explicit DecorationAccessible(TLabel* label) : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return {};
        QAccessibleInterface* buddy = Buddy();
        return buddy ? buddy->text(QAccessible::Name) : QString();
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = s.invisible || !Buddy() || !System::ReviewsByPlace();
        return s;
    }

private:
    QAccessibleInterface* Buddy() const
    {
        QWidget* buddy = static_cast<TLabel*>(widget())->buddy();
        return buddy ? QAccessible::queryAccessibleInterface(buddy) : nullptr;
    }
};

// The error box is an alert whose description is its message as shown, modal while open.
class ErrorBoxAccessible : public QAccessibleWidget {
public:
    explicit ErrorBoxAccessible(ErrorBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description)
            return Carried(static_cast<ErrorBox*>(widget())->ShownText());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.modal = widget()->isModal();
        return s;
    }
};

// The error box's message as it is shown: read-only text, read where a screen reader reviews
// the box, with its caret and selection, each character where it is drawn.
class MessageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit MessageAccessible(QTextEdit* view) : QAccessibleWidget(view, QAccessible::EditableText)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Carried(View()->toPlainText());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.selectableText = true;
        s.multiLine = true;
        return s;
    }

    QString text(int start, int end) const override
    {
        return Carried(Slice(View()->toPlainText(), start, end));
    }
    int characterCount() const override { return static_cast<int>(View()->toPlainText().size()); }
    int cursorPosition() const override { return View()->textCursor().position(); }
    void setCursorPosition(int position) override { setSelection(0, position, position); }
    int selectionCount() const override { return View()->textCursor().hasSelection() ? 1 : 0; }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        const QTextCursor cursor = View()->textCursor();
        if (index == 0 && cursor.hasSelection()) {
            *start = cursor.selectionStart();
            *end = cursor.selectionEnd();
        }
    }

    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { setCursorPosition(cursorPosition()); }

    void setSelection(int, int start, int end) override
    {
        const int size = characterCount();
        QTextCursor cursor = View()->textCursor();
        cursor.setPosition(std::clamp(start, 0, size));
        cursor.setPosition(std::clamp(end, 0, size), QTextCursor::KeepAnchor);
        View()->setTextCursor(cursor);
    }

    QRect characterRect(int offset) const override
    {
        if (offset < 0 || offset >= characterCount())
            return {};
        QTextCursor cursor(View()->document());
        cursor.setPosition(offset);
        const QRect caret = View()->cursorRect(cursor);
        const int width = View()->fontMetrics().horizontalAdvance(View()->toPlainText().at(offset));
        const QRect rect(caret.center().x(), caret.top(), width, caret.height());
        return rect.translated(View()->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint local = View()->viewport()->mapFromGlobal(point);
        if (!View()->viewport()->rect().contains(local))
            return -1;
        return std::min(View()->cursorForPosition(local).position(), characterCount() - 1);
    }

    void scrollToSubstring(int start, int) override
    {
        setCursorPosition(start);
        View()->ensureCursorVisible();
    }

    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QTextEdit* View() const { return static_cast<QTextEdit*>(widget()); }
};

// A form is a scroll area, which reads as a pane; as the program's window it reads as a window,
// the way a stock main window does, so screen readers present it as a frame when it is switched
// to. Its name and children stay those of the widget.
class FormAccessible : public QAccessibleWidget {
public:
    explicit FormAccessible(TForm* form) : QAccessibleWidget(form, QAccessible::Window) {}
};

// What an announcer says, as a notification in its window; it is no child of the window,
// so a screen reader meets it only when it is shown.
class NotificationAccessible : public QAccessibleObject {
public:
    explicit NotificationAccessible(Announcer* announcer) : QAccessibleObject(announcer) {}

    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(Source()->Window());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override { return {}; }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? Source()->Message() : QString();
    }

private:
    Announcer* Source() const { return static_cast<Announcer*>(object()); }
};

// Qt asks once for each class the object is, most derived first; the first answer is kept.
QAccessibleInterface* Factory(const QString&, QObject* object)
{
    if (auto* edit = qobject_cast<TCSpinEdit*>(object))
        return new SpinEditAccessible(edit);
    if (auto* edit = qobject_cast<TEdit*>(object))
        return new EditAccessible(edit);
    if (auto* panel = qobject_cast<TPanel*>(object))
        return new PanelAccessible(panel);
    if (auto* label = qobject_cast<TLabel*>(object); label && label->Decoration())
        return new DecorationAccessible(label);
    if (auto* box = qobject_cast<ErrorBox*>(object))
        return new ErrorBoxAccessible(box);
    if (auto* view = qobject_cast<QTextEdit*>(object);
        view && qobject_cast<ErrorBox*>(view->parent()))
        return new MessageAccessible(view);
    if (auto* form = qobject_cast<TForm*>(object); form && form->isWindow())
        return new FormAccessible(form);
    if (auto* announcer = qobject_cast<Announcer*>(object))
        return new NotificationAccessible(announcer);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(Factory);
}
