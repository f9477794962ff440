#pragma once

#include "controls/tform.h"

// The party sheet's one window.
class TSheetForm : public TForm {
    Q_OBJECT

public:
    explicit TSheetForm(QWidget* parent = nullptr);
    ~TSheetForm() override;
};
