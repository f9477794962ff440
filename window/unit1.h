#pragma once

// The calculator's one window. Its seventeen controls and all their settings come from its
// form description (unit1.ui). Generate reads the fields' texts, applies the award rule and
// writes the two result panels; an error it raises reaches the application's error box
// through the button's dispatch, and the window carries on.

#include "platform/tform.h"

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
