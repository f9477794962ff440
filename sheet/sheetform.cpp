#include "sheet/sheetform.h"

TSheetForm::TSheetForm(QWidget* parent) : TForm(parent)
{
    setWindowTitle(QStringLiteral("Wyrmtally party sheet"));
    Loaded();
}

TSheetForm::~TSheetForm() = default;
