#pragma once

#include <QChar>
#include <QString>

// The decimal separator of the user's locale, as the text-to-floating conversion uses it.
// It is read once at start-up and again whenever the system announces a locale change.
QChar DecimalSeparator();

// Reads the separator again from the system locale as Qt reads it: its first character, or a
// point when the locale gives none.
void ReadDecimalSeparator();
// The same from `symbol`, the decimal symbol as the system's own settings hold it.
void ReadDecimalSeparator(const QString& symbol);

// Sets the separator directly, for the rare caller that knows better than the locale.
void SetDecimalSeparator(QChar separator);
