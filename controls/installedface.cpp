#include "controls/installedface.h"

#include <QFontDatabase>

namespace {

const QStringList fallbackFaces = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")};

} // namespace

QStringList InstalledFace(const QString& designed)
{
    const QStringList faces = QStringList{designed} + fallbackFaces;
    const QStringList installed = QFontDatabase::families(); // no alias look-ups, unlike hasFamily
    for (const QString& face : faces) {
        // Windows' MS Sans Serif is a bitmap face; Qt takes its cell height for the character
        // height asked for and draws it a size too large, so that the captions overflow.
        if (installed.contains(face, Qt::CaseInsensitive) &&
            QFontDatabase::isSmoothlyScalable(face))
            return {face};
    }
    return faces;
}
