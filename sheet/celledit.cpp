#include "sheet/celledit.h"

#include "controls/coretext.h"

#include <QApplication>

#include <algorithm>
#include <utility>

TCellEdit::TCellEdit(KeepRule keep, ExitRule exited, QWidget* parent)
    : TEdit(parent), keep_(std::move(keep)), exited_(std::move(exited))
{
    // After the edit, whichever way it came: the whole text is what the rule judges.
    connect(this, &QLineEdit::textEdited, this, &TCellEdit::Filter);
}

void TCellEdit::Filter()
{
    const QString typed = text();
    const Kept kept = keep_(CoreText(typed));
    if (!kept.refused)
        return;
    QApplication::beep();
    // The caret stays after what was kept of the text before it.
    const int caret = cursorPosition();
    const Kept before = keep_(CoreText(QStringView(typed).left(caret)));
    setText(QtText(kept.text));
    setCursorPosition(
        std::min(static_cast<int>(before.text.size()), static_cast<int>(text().size())));
}

void TCellEdit::ReplaceText(int start, int end, const QString& text)
{
    TEdit::ReplaceText(start, end, text);
    Filter();
}

void TCellEdit::Exited()
{
    if (!exited_)
        return;
    for (const std::u16string& written : exited_(CoreText(text())))
        setText(QtText(written));
}
