#pragma once

// The calculator's one window. Its seventeen controls and all their settings come from its
// form description (unit1.ui). Generate reads the fields' texts, applies the award rule and
// writes the two result panels, which are then announced to a screen reader; an error it
// raises reaches the application's error box through the dispatch, and the window carries on.

#include "controls/tform.h"

#include <memory>

namespace Ui {
class TForm1;
}

class TForm1 : public TForm {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    void Button1Click(QObject* Sender);

private:
    std::unique_ptr<Ui::TForm1> ui;
};

extern TForm1* Form1;
