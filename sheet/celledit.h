#pragma once

#include "controls/tedit.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A text cell of the sheet whose rules are the core's: what it keeps of any edit (typed,
// pasted, dropped, composed or made by an assistive tool) and what leaving it writes. It is
// never rewritten while the user works in it, only filtered: a refused character is dropped
// with a beep, the caret kept where it was.
class TCellEdit : public TEdit {
    Q_OBJECT

public:
    struct Kept {
        std::u16string text;
        bool refused;
    };
    using KeepRule = std::function<Kept(std::u16string_view text)>;
    using ExitRule = std::function<std::vector<std::u16string>(std::u16string_view text)>;

    explicit TCellEdit(KeepRule keep, ExitRule exited = {}, QWidget* parent = nullptr);

    void ReplaceText(int start, int end, const QString& text) override;

protected:
    void Exited() override;

private:
    void Filter();

    KeepRule keep_;
    ExitRule exited_;
};
