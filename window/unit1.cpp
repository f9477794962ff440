#include "window/unit1.h"

#include "ui_unit1.h"

#include "accessibility/resultsannouncer.h"
#include "controls/coretext.h"
#include "controls/decimalseparator.h"
#include "core/generate.h"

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

namespace {

// Generate's fields on the form's controls: each read, rewrite and caption reaches the widget
// when the core makes it, so a screen reader hears them in Generate's own order.
class FormFields final : public Fields {
public:
    explicit FormFields(Ui::TForm1& ui) : ui_(ui) {}

    std::u16string Text(Field field) const override
    {
        return std::u16string(CoreText(Edit(field)->text()));
    }
    void SetText(Field field, std::u16string_view text) override
    {
        Edit(field)->setText(QtText(text));
    }
    void SetPanel(Panel panel, std::u16string_view caption) override
    {
        (panel == Panel::TotalXP ? ui_.Panel1 : ui_.Panel2)->setCaption(QtText(caption));
    }

private:
    TEdit* Edit(Field field) const
    {
        switch (field) {
        case Field::PartySize:
            return ui_.CSpinEdit1;
        case Field::PartyLevel:
            return ui_.CSpinEdit2;
        case Field::MonsterCount:
            return ui_.CSpinEdit3;
        case Field::ChallengeRating:
            break;
        }
        return ui_.Edit1;
    }

    Ui::TForm1& ui_;
};

} // namespace

// The order of reads and writes is the core's (core/generate.h); an error it raises reaches
// the application's error box through the dispatch, after what it wrote.
void TForm1::Button1Click(QObject*)
{
    FormFields fields(*ui);
    Generate(fields, DecimalSeparator().unicode());
}
