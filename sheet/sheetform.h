#pragma once

// The party sheet's one window: the party table (name, level, XP so far, present) and the
// monster groups, each character's encounter, share, new XP and the level it reaches as the
// user types, the total awarded, and the commands: Award (with its undo and a guard against a
// second tap), Copy, Export, Import and Clear. Every number and every cell's rule comes from
// the core's sheet (core/sheet.h); the form turns events into its calls and places its texts.
// The sheet is kept in the user's data folder by TSheetFile; errors a command raises reach the
// application's error box through the dispatch.

#include "controls/tform.h"
#include "core/sheet.h"
#include "core/sheetformat.h"

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Announcer;
class CharacterRow;
class GroupRow;
class QCheckBox;
class QGridLayout;
class TButton;
class TLabel;
class TSheetFile;

class TSheetForm : public TForm {
    Q_OBJECT

public:
    // The sheet kept in the user's data folder.
    explicit TSheetForm(QWidget* parent = nullptr);
    // The sheet kept in `file`.
    explicit TSheetForm(const QString& file, QWidget* parent = nullptr);
    ~TSheetForm() override;

    // How long typing must pause before a refusal shows and the result is announced.
    static constexpr int Pause = 700;

    TSheetFile* File() const { return file_; }
    // The sheet as the format holds it, names and the last award included.
    SheetFile Snapshot() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Build();
    void Load(const SheetFile& sheet);
    static SheetFile NewSheet();
    void SetReadOnly(bool readOnly);

    CharacterRow* AddCharacterRow();
    GroupRow* AddGroupRow();
    void Relayout();

    // An edit of the user's: in a character's row, where one is named, else elsewhere.
    void Edited(const CharacterRow* character);
    void Recalculate();
    void Place(bool settled);
    void Settle();
    QString Summary() const;
    QString CharacterResult(std::size_t index) const;
    QString Person(std::size_t index) const;

    // The commands.
    void AddCharacterClick();
    void AddGroupClick();
    void RemoveCharacter(const CharacterRow* row);
    void RemoveGroup(const GroupRow* row);
    void AwardClick();
    void UndoClick();
    void CopyClick();
    void ExportClick();
    void ImportClick();
    void ClearClick();
    QString CopyText() const;
    // Offers an undo of the last command, told in `line`.
    void Offer(const QString& line, std::function<void()> undo);
    void OfferAwardUndo(const QString& line);
    void Tell(TLabel* line, const QString& text);
    void UndoAward();

    std::vector<SheetCharacter> Characters() const;
    std::vector<SheetGroup> Groups() const;
    // What an award depends on: the party and the monsters, names aside.
    QString Inputs() const;

    TSheetFile* file_;
    Announcer* announcer_;
    std::vector<std::unique_ptr<CharacterRow>> characters_;
    std::vector<std::unique_ptr<GroupRow>> groups_;
    QGridLayout* charactersGrid_ = nullptr;
    QGridLayout* groupsGrid_ = nullptr;
    TLabel* keeping_ = nullptr;
    TLabel* total_ = nullptr;
    QCheckBox* cap_ = nullptr;
    TButton* addCharacter_ = nullptr;
    TButton* addGroup_ = nullptr;
    TButton* award_ = nullptr;
    TLabel* done_ = nullptr;
    TButton* undo_ = nullptr;
    TButton* copy_ = nullptr;
    TButton* export_ = nullptr;
    TButton* import_ = nullptr;
    TButton* clear_ = nullptr;
    TLabel* moved_ = nullptr;

    SheetResult latest_;
    bool readOnly_ = false;
    QString openingLine_;       // what the opening said of the kept file
    bool writeProblem_ = false; // the keeping line tells of a failed write
    bool applying_ = false;     // the program writes cells: no edit of the user's
    QTimer pause_;
    const CharacterRow* editedCharacter_ = nullptr;
    bool editedSheet_ = false;
    std::optional<QString> awardedInputs_; // Award waits until these change
    std::optional<AwardRecord> lastAward_;
    std::function<void()> undoing_;
};
