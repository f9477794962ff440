#pragma once

// The window's design as the widget tests know it: tests/window_texts.json, whose texts and
// places tests/windowtexts.py describes, read once. WINDOW_TEXTS is its path.

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRect>
#include <QString>

// As a failure names it.
inline constexpr char shownTable[] = "tests/window_texts.json";

struct WindowDesign {
    QJsonObject texts;
    QJsonObject places;
    QString error; // why the table could not be read, or empty
};

inline const WindowDesign& Design()
{
    static const WindowDesign design = [] {
        WindowDesign read;
        QFile file(QStringLiteral(WINDOW_TEXTS));
        if (!file.open(QIODevice::ReadOnly)) {
            read.error = QStringLiteral("cannot read " WINDOW_TEXTS);
            return read;
        }
        QJsonParseError parse;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll(), &parse).object();
        if (parse.error != QJsonParseError::NoError)
            read.error = QStringLiteral(WINDOW_TEXTS ": ") + parse.errorString();
        read.texts = table.value(u"texts").toObject();
        read.places = table.value(u"places").toObject();
        return read;
    }();
    return design;
}

// A control's designed text; a name the table lacks stops the test, naming it.
inline QString TableText(const char* name)
{
    const QJsonValue text = Design().texts.value(QLatin1String(name));
    if (!text.isString())
        qFatal("%s: no text for %s", shownTable, name);
    return text.toString();
}

// A control's designed place: left, top, width and height. Form1's left and top are its outer
// frame's, its size that of its client area.
inline QRect TablePlace(const QString& name)
{
    const QJsonArray place = Design().places.value(name).toArray();
    if (place.size() != 4)
        qFatal("%s: no place for %s", shownTable, qPrintable(name));
    return {place[0].toInt(), place[1].toInt(), place[2].toInt(), place[3].toInt()};
}

// What a screen reader is told after Generate: each result after the caption over it.
inline QString ResultsSaid(const QString& total, const QString& each)
{
    return QString("%1 %2, %3 %4").arg(TableText("Label7"), total, TableText("Label8"), each);
}
