#pragma once

#include "core/sheetformat.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

// The sheet kept on this computer: one file in the user's data folder, in the core's versioned
// format, written whole or not at all (QSaveFile: a new file renamed over the old), Delay ms
// after the last change and at once when the window closes, so a crash or a full disk never
// leaves half a file and a slow card is not written at every key. A file that can't be read is
// moved aside under a name with the time in it, never written over, and the sheet starts
// afresh; a file of a newer version is opened read-only and never written.
class TSheetFile : public QObject {
    Q_OBJECT

public:
    static constexpr int Delay = 300;

    // Where the sheet lives: party-sheet.json in the application's data folder.
    static QString DefaultPath();

    // `snapshot` gives the sheet as it is now, when a write is due.
    TSheetFile(QString path, std::function<SheetFile()> snapshot, QObject* parent = nullptr);

    struct Opening {
        std::optional<SheetFile> sheet; // none: start with a new sheet
        bool readOnly = false;          // never written: a newer version's, or one left in place
        QString line;                   // what the window says of it; empty when all is well
    };
    // Reads the kept sheet, moving a damaged one aside first.
    Opening Open();

    QString Path() const { return path_; }
    bool ReadOnly() const { return readOnly_; }

    // The sheet changed: it is written Delay ms after the last change.
    void Changed();
    // Writes now if a change waits (the window closes).
    void Flush();

    // A file of the format, read whole: the reading, or why the file could not be read.
    struct Read {
        std::optional<SheetReading> reading;
        QString error;
    };
    static Read ReadFile(const QString& path);
    // Writes `sheet` whole to `path`; an empty text, or the sentence that says why not.
    static QString WriteFile(const QString& path, const SheetFile& sheet);

signals:
    // After each write: empty when it was kept, else the sentence saying why it wasn't.
    void Kept(const QString& problem);

private:
    void Write();

    QString path_;
    std::function<SheetFile()> snapshot_;
    QTimer timer_;
    bool readOnly_ = false;
};
