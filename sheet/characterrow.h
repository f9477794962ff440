#pragma once

#include <QList>
#include <QString>

class QCheckBox;
class QWidget;
class TButton;
class TCellEdit;
class TCSpinEdit;
class TLabel;

// One character's row of the party table: its cells, its results and its Remove button, on
// the form's client area. The row names its fields for assistive technology by the
// character's name, or its number where it has none ("Level of Aria", "Level of character 2").
class CharacterRow {
public:
    explicit CharacterRow(QWidget* parent);
    ~CharacterRow();
    CharacterRow(const CharacterRow&) = delete;
    CharacterRow& operator=(const CharacterRow&) = delete;

    // What the sheet calls the character: its name, or "character n" (1-based).
    QString Person(int number) const;
    void NameFields(int number);
    void SetReadOnly(bool readOnly);
    // The widgets in column order, as the grid places them, the failure last.
    QList<QWidget*> Widgets() const;
    // Shows the results, or in their place the failure's message (cut to a line).
    void ShowFailure(const QString& message);

    TCellEdit* name;
    TCSpinEdit* level;
    TCellEdit* xp;
    QCheckBox* present;
    TLabel* encounter;
    TLabel* share;
    TLabel* after;
    TLabel* reaches;
    // Where the sum fails: the message, across the four results, which are hidden.
    TLabel* failure;
    TButton* remove;
};
