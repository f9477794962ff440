#include "core/sheetformat.h"

std::optional<std::u16string> WriteSheet(const SheetFile&)
{
    return std::nullopt;
}

SheetReading ReadSheet(std::u16string_view)
{
    return {SheetReading::Status::Damaged, std::nullopt, u"Not written yet."};
}
