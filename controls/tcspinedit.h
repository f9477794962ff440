#pragma once

#include "controls/tedit.h"

class TSpinButton;

// An integer field: an edit box with up and down buttons. Its only state is its text:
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

    int MinValue() const { return minValue_; }
    void setMinValue(int value) { minValue_ = value; }
    int MaxValue() const { return maxValue_; }
    void setMaxValue(int value) { maxValue_ = value; }
    int Increment() const { return increment_; }
    void setIncrement(int increment) { increment_ = increment; }
    bool EditorEnabled() const { return editorEnabled_; }
    void setEditorEnabled(bool enabled) { editorEnabled_ = enabled; }

    int Value();
    void setValue(int value);
    // The value the text converts to, or MinValue, without rewriting the text.
    int PeekValue() const;
    int CheckValue(long long value) const;

    void UpClick();
    void DownClick();

    // Replaces the characters from start to end with `text`, as an assistive tool edits the
    // field; offsets are kept inside the text.
    void ReplaceText(int start, int end, const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void Exited() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool IsValidChar(QChar c) const;
    bool IsValidText(const QString& text) const;
    void Step(long long delta);
    void EditedFromOutside();

    TSpinButton* button_;
    int minValue_ = 0;
    int maxValue_ = 0;
    int increment_ = 1;
    bool editorEnabled_ = true;
};
