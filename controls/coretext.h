#pragma once

// The desktop's edge between Qt's texts and the core's: both are UTF-16, so a view is free and
// a copy is exact, lone surrogates and U+0000 included.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

inline std::u16string_view CoreText(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

inline QString QtText(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}
