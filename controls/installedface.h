#pragma once

#include <QString>
#include <QStringList>

// The face to ask for in place of `designed`: the designed face when it is installed and can
// be drawn at any pixel size, else the first installed of the faces that have its widths
// (Liberation Sans, Arial), so every caption fits the place it was drawn for. Naming only the
// one found spares the font system its search for substitutes, a good part of the start-up
// time; when none is installed, all of them are named.
QStringList InstalledFace(const QString& designed);
