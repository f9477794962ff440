/*
 * Lets screen readers read two of the program's own widgets, a number field and a captioned panel,
 * through Qt's accessibility framework. InstallAccessibility registers Factory with Qt, which
 * calls it with a class name and an object when it needs an accessible interface. The adapter made
 * there keeps no copy of the widget's data: each query goes to the live widget, and what an
 * adapter does not answer falls back to QAccessibleWidget.
 */
#include "platform/accessibility.h"

#include "platform/tcspinedit.h"
#include "platform/tpanel.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(TCSpinEdit* edit) : QAccessibleWidget(edit, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the value interface is a second base at another address than the
        // object's start, so a bare `this` passed as void* would call through the wrong table.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        // The text as it stands in the field, while currentValue gives the number.
        if (t == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !Edit()->isReadOnly();
        s.readOnly = Edit()->isReadOnly();
        return s;
    }

    // Reading for a screen reader must not rewrite the field.
    QVariant currentValue() const override { return Edit()->PeekValue(); }
    // A value that does not convert to a number arrives as 0.
    void setCurrentValue(const QVariant& value) override { Edit()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return Edit()->MaxValue(); }
    QVariant minimumValue() const override { return Edit()->MinValue(); }
    QVariant minimumStepSize() const override { return Edit()->Increment(); }

private:
    TCSpinEdit* Edit() const { return static_cast<TCSpinEdit*>(widget()); }
};

// A panel reads as its caption: static, read-only text with no caret or selection.
class PanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PanelAccessible(TPanel* panel) : QAccessibleWidget(panel, QAccessible::StaticText) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Caption();
        return QAccessibleWidget::text(t);
    }

    // `end` is exclusive: for the caption "Total", 1 and 3 give "ot".
    QString text(int start, int end) const override { return Caption().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(Caption().size()); }
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    // -1 means no character lies at the point, in keeping with the empty characterRect.
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole caption is one run without attributes: five characters give 0 to 5.
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QString Caption() const { return static_cast<TPanel*>(widget())->Caption(); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object)
{
    // The static_cast is unchecked and relies on the name matching the object's class or a base of
    // it.
    if (className == QLatin1String("TCSpinEdit"))
        return new SpinEditAccessible(static_cast<TCSpinEdit*>(object));
    if (className == QLatin1String("TPanel"))
        return new PanelAccessible(static_cast<TPanel*>(object));
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    // installFactory returns nothing, so the comma supplies the value; the static makes later
    // calls do nothing.
    static const bool installed = (QAccessible::installFactory(Factory), true);
    (void)installed;
}
