#pragma once

#include "controls/tedit.h"
#include "core/spineditrules.h"

#include <string>
#include <vector>

class TSpinButton;

// An integer field: an edit box with up and down buttons, the face of the core's
// SpinEditRules, which decide what it takes, reads as and writes. Its only state is its text:
// reading Value converts the text again, and text that does not convert is rewritten to
// MinValue. Writing Value, stepping and leaving the field keep the value within
// MinValue..MaxValue (no range when the two are equal), and so does an edit from outside the
// program (a drop, an input method, an assistive tool) into a field the user is not working in:
// such a field is never left, so it clamps at once. Text the program writes is kept as written.
class TCSpinEdit : public TEdit {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Value READ Value WRITE setValue)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE setEditorEnabled)

public:
    explicit TCSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return rules_.MinValue(); }
    void setMinValue(int value) { rules_.SetMinValue(value); }
    int MaxValue() const { return rules_.MaxValue(); }
    void setMaxValue(int value) { rules_.SetMaxValue(value); }
    int Increment() const { return rules_.Increment(); }
    void setIncrement(int increment) { rules_.SetIncrement(increment); }
    bool EditorEnabled() const { return rules_.EditorEnabled(); }
    void setEditorEnabled(bool enabled) { rules_.SetEditorEnabled(enabled); }

    int Value();
    void setValue(int value);
    // The value the text converts to, or MinValue, without rewriting the text.
    int PeekValue() const;
    int CheckValue(long long value) const;

    void UpClick();
    void DownClick();

    // An assistive tool's edit, as TEdit's, clamped at once unless the user is working in the
    // field, as a drop is.
    void ReplaceText(int start, int end, const QString& text) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void Exited() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsValidChar(QChar c) const;
    bool IsValidText(const QString& text) const;
    void Step(int delta);
    void EditedFromOutside();
    // Applies the core's writes in their order, each one a change a screen reader hears.
    void Write(const std::vector<std::u16string>& texts);

    TSpinButton* button_;
    SpinEditRules rules_{0, 0};
};
