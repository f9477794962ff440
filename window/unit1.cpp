#include "window/unit1.h"

#include "ui_unit1.h"

#include "accessibility/resultsannouncer.h"
#include "conversions/floatconversion.h"
#include "rules/award.h"
#include "rules/single.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    // Connected here, where the compiler checks the name, and called straight from the
    // dispatch, so no Qt frame lies between a throw and its catch.
    ConnectClick(ui->Button1, [this] { Button1Click(ui->Button1); });
    Loaded();
    // The results may be far from the focus: a screen reader hears them after each Generate.
    // The form owns it.
    new ResultsAnnouncer(this);
}

TForm1::~TForm1() = default;

// The fields are read in this order, and the monster count twice, because a read can rewrite
// a field's text; a refused challenge rating stops the run before either panel changes.
void TForm1::Button1Click(QObject*)
{
    const int level = ui->CSpinEdit2->Value();
    const float challengeRating = RoundToSingle(StrToFloat(ui->Edit1->text()));
    const int award = MonsterAward(level, challengeRating);
    ui->Panel1->setCaption(QString::number(TotalXP(award, ui->CSpinEdit3->Value())));
    const int monsters = ui->CSpinEdit3->Value();
    const int partySize = ui->CSpinEdit1->Value();
    ui->Panel2->setCaption(QString::number(EachXP(award, monsters, partySize)));
}
