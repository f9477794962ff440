#pragma once

#include <QLineEdit>

// A single-line edit box that selects its whole text when entered other than by a left
// mouse click inside it. It is left when the focus moves to another control of its window,
// not when the window loses activation or a menu opens. Its undo history is bounded: an edit
// that takes it past the bound clears it, leaving the text, the caret and the selection as
// they were, unheard by assistive technology; that edit is kept, so that Undo (Ctrl+Z or the
// context menu's) still takes it back, and Redo makes it again.
class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE setParentColor)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)

public:
    explicit TEdit(QWidget* parent = nullptr);

    bool ParentColor() const { return parentColor_; }
    void setParentColor(bool parentColor);
    bool TabStop() const { return focusPolicy() & Qt::TabFocus; }
    void setTabStop(bool tabStop) { setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus); }

    // Where the character at offset is drawn, in the field's coordinates; empty past the text.
    QRect CharacterRect(int offset) const;

    // Replaces the characters from start to end with `text`, as an assistive tool edits the
    // field; offsets are kept inside the text. Nothing changes in a read-only field.
    virtual void ReplaceText(int start, int end, const QString& text);

    // Whether leaving the field forgets its undo history, the way going past the bound does:
    // for a form of hundreds of fields, each then holds no more than one visit's history.
    bool ForgetsHistoryOnLeave() const { return forgetsHistory_; }
    void SetForgetsHistoryOnLeave(bool forgets) { forgetsHistory_ = forgets; }

    // Leaves the field if it was entered and has not been left since. Qt moves the focus
    // without telling the field when its window is inactive, and an accessibility action
    // presses a button without moving it, so a command makes sure with this.
    void Leave();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

    // The field was entered through a part of it other than its edit area.
    void EnteredByOtherPart();
    // Entered and not left since: the user is working in it, and it is left before a command.
    bool Entered() const { return entered_; }
    // Runs once each time the field is left.
    virtual void Exited() {}

private:
    void ApplyColor();
    void Edited(const QString& text);
    void ClearHistory();
    void ForgetHistory();
    // Takes the kept step back, or makes it again; false when it cannot go that way.
    bool StepKept(bool back);

    bool parentColor_ = false;
    bool forgetsHistory_ = false;
    bool enteredByMouse_ = false;
    bool leftWithWindow_ = false;
    bool entered_ = false;
    // What Qt's undo history holds, counted as it records an edit: each character removed
    // and each inserted, since the history was last cleared.
    qsizetype recorded_ = 0;
    // The text as last changed, and the text the latest edit started from while the history
    // waits to be cleared.
    QString current_;
    QString before_;
    // The edit that took the history past its bound, kept while nothing else changes the
    // text: the texts before and after it, and which way it can be stepped.
    enum class Kept { None, Undo, Redo };
    Kept kept_ = Kept::None;
    QString keptBefore_;
    QString keptAfter_;
    bool steppingKept_ = false;
    qsizetype length_ = 0;
    int selected_ = 0;
    int replaced_ = 0;
    bool edited_ = false;
    bool composing_ = false;
    bool clearQueued_ = false;
};

// Leaves every field of `window` but `except` that has not been left since it was entered.
void LeaveFields(QWidget* window, const QWidget* except = nullptr);
