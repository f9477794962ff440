/*
 * Reads and writes sheet files, and decides when the kept one is written. Open comes first,
 * because it settles whether the path may be written at all: it sets readOnly_ when the file can't
 * be read, is of a newer version, or is damaged and can't be moved. From then on Changed starts no
 * timer and Write returns at once. Otherwise Changed restarts the timer, and the timer or Flush
 * leads to Write, which takes the snapshot at that moment and reports through Kept.
 */
#include "sheet/sheetfile.h"

#include "controls/coretext.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <utility>

QString TSheetFile::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("party-sheet.json"));
}

TSheetFile::TSheetFile(QString path, std::function<SheetFile()> snapshot, QObject* parent)
    : QObject(parent), path_(std::move(path)), snapshot_(std::move(snapshot))
{
    // Single-shot, and started again by each Changed: edits at 0, 200 and 400 ms give one write,
    // at 700 ms.
    timer_.setSingleShot(true);
    timer_.setInterval(Delay);
    connect(&timer_, &QTimer::timeout, this, &TSheetFile::Write);
}

TSheetFile::Read TSheetFile::ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    // The format is ASCII: a file longer than its longest text is no sheet.
    if (file.size() > static_cast<qint64>(SheetFormat::MaxText)) {
        // The size is tested before readAll, so an oversized file is refused without being loaded.
        // The refusal travels as a reading with a message, not as a read error.
        SheetReading tooLarge;
        tooLarge.message = u"It is too large to be a sheet.";
        return {tooLarge, {}};
    }
    const QByteArray bytes = file.readAll();
    // After a failure readAll returns what it had so far, so the error is checked before those
    // bytes are parsed as a sheet.
    if (file.error() != QFileDevice::NoError)
        return {std::nullopt, file.errorString()};
    return {ReadSheet(CoreText(QString::fromUtf8(bytes))), {}};
}

QString TSheetFile::WriteFile(const QString& path, const SheetFile& sheet)
{
    const std::optional<std::u16string> text = WriteSheet(sheet);
    if (!text)
        return QStringLiteral("the sheet is larger than the format holds.");
    const QFileInfo where(path);
    if (!QDir().mkpath(where.absolutePath()))
        return QStringLiteral("its folder %1 could not be made.")
            .arg(QDir::toNativeSeparators(where.absolutePath()));
    QSaveFile file(path);
    const QByteArray bytes = QtText(*text).toUtf8(); // pure ASCII
    // The file at `path` is replaced by commit alone. If an earlier step fails, commit is not
    // reached and the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return file.errorString();
    return {};
}

TSheetFile::Opening TSheetFile::Open()
{
    Opening opening;
    // No file yet, as on a first start: no sheet, nothing to say, and writing stays allowed.
    if (!QFileInfo::exists(path_))
        return opening;
    const Read read = ReadFile(path_);
    if (!read.reading) {
        // Left as it is and not written over: it may be fine once the system lets us read it.
        readOnly_ = true;
        opening.readOnly = true;
        opening.line = QStringLiteral("The sheet kept on this computer could not be read: %1 "
                                      "It is left as it is, and this sheet is not kept.")
                           .arg(read.error);
        return opening;
    }
    switch (read.reading->status) {
    case SheetReading::Status::Ok:
        opening.sheet = read.reading->sheet;
        return opening;
    case SheetReading::Status::Newer:
        readOnly_ = true;
        opening.readOnly = true;
        opening.sheet = read.reading->sheet;
        opening.line = QStringLiteral("This sheet was kept by a newer version of Wyrmtally, and "
                                      "opens read-only. Use the newer version to change it.");
        return opening;
    case SheetReading::Status::Damaged:
        break;
    }
    const QString why = QtText(read.reading->message);
    const QFileInfo info(path_);
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH-mm-ss"));
    QString aside;
    // A name already taken gets a number from 2 up after the time, so two damaged files of the
    // same second are both kept.
    for (int n = 1;; ++n) {
        aside = info.dir().filePath(QStringLiteral("%1.damaged-%2%3.json")
                                        .arg(info.completeBaseName(), stamp,
                                             n == 1 ? QString() : QStringLiteral("-%1").arg(n)));
        if (!QFileInfo::exists(aside))
            break;
    }
    // Once the rename succeeds the path is free and the new sheet can be written there. If it
    // fails, the damaged file still holds the path, and a write would replace it.
    if (!QFile::rename(path_, aside)) {
        readOnly_ = true;
        opening.readOnly = true;
        opening.line = QStringLiteral("The sheet kept on this computer could not be read. %1 "
                                      "It could not be moved aside, so it is left as it is, and "
                                      "this sheet is not kept.")
                           .arg(why);
        return opening;
    }
    opening.line = QStringLiteral("The sheet kept on this computer could not be read. %1 It is "
                                  "kept aside, as %2, and a new sheet starts.")
                       .arg(why, QFileInfo(aside).fileName());
    return opening;
}

void TSheetFile::Changed()
{
    if (!readOnly_)
        timer_.start();
}

void TSheetFile::Flush()
{
    // A running timer is the sign that a change waits. It is stopped first, so the same change
    // isn't written twice.
    if (timer_.isActive()) {
        timer_.stop();
        Write();
    }
}

void TSheetFile::Write()
{
    if (readOnly_)
        return;
    const QString problem = WriteFile(path_, snapshot_());
    emit Kept(problem.isEmpty() ? QString()
                                : QStringLiteral("This sheet can't be kept on this computer: %1 "
                                                 "The sheet goes on working.")
                                      .arg(problem));
}
