#pragma once

#include <QChar>
#include <QString>

// The desktop's current decimal separator, of the user's locale: the one its fields filter
// keys with and Generate reads the challenge rating with (the core takes it as an argument).
// It is read once at start-up and again whenever the system announces a locale change.
QChar DecimalSeparator();

// Takes the separator from `symbol`, the decimal symbol as the system's settings hold it: its
// first character, or a point when it is empty. Before the first call the separator is that of
// the system locale as Qt reads it.
void UseDecimalSymbol(const QString& symbol);

// Sets the separator directly, for the rare caller that knows better than the locale.
void SetDecimalSeparator(QChar separator);
