#pragma once

#include "core/sheet.h"

#include <QList>

class QWidget;
class TButton;
class TCSpinEdit;
class TEdit;
class TLabel;

// One monster group's row: its number, count and CR, the CR's refusal once the typing pauses,
// and its Remove button. The CR is read when its text changes, with the separator it was typed
// with, and the sheet works on the single that gave.
class GroupRow {
public:
    explicit GroupRow(QWidget* parent);
    ~GroupRow();
    GroupRow(const GroupRow&) = delete;
    GroupRow& operator=(const GroupRow&) = delete;

    void NameFields(int number);
    void SetReadOnly(bool readOnly);
    // Reads the CR's text with `separator`, which is then the group's.
    void ReadCR(char16_t separator);
    // Shows the refusal of the CR, if any, cut to a line, the whole in its description. Until
    // the typing has `settled`, a new refusal waits; one that went away goes at once.
    void Mark(bool settled);
    QList<QWidget*> Widgets() const;

    TLabel* number;
    TCSpinEdit* count;
    TEdit* cr;
    TLabel* message;
    TButton* remove;
    char16_t separator = u'.';
    ChallengeRating reading;
};
