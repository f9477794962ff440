#pragma once

#include <QChar>
#include <QString>

// The decimal separator of the user's locale, as the text-to-floating conversion uses it.
// It is read once at start-up and again whenever the system announces a locale change.
QChar DecimalSeparator();

// Takes the separator from `symbol`, the decimal symbol as the system's settings hold it: its
// first character, or a point when it is empty. Before the first call the separator is that of
// the system locale as Qt reads it.
void UseDecimalSymbol(const QString& symbol);

// Sets the separator directly, for the rare caller that knows better than the locale.
void SetDecimalSeparator(QChar separator);
