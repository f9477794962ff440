#pragma once

// A data row of text cells on one line: TextRow("name", {"a", "b"}) is
// QTest::newRow("name") << QString("a") << QString("b").

#include <QString>
#include <QTest>

#include <initializer_list>

inline void TextRow(const char* name, std::initializer_list<QString> cells)
{
    QTestData& row = QTest::newRow(name);
    for (const QString& cell : cells)
        row << cell;
}
