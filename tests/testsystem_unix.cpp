#include "testsystem.h"

#include <QtGlobal>

// Our own box is the only one, and no Wine.
bool AnswerSystemBox(SeenBox&)
{
    return false;
}

bool UnderWine()
{
    return false;
}

QString DesignedStyle()
{
    return {};
}

void ChooseDefaultPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
