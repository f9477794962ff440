#include "testsystem.h"

// Our own box is the only one, and no Wine.
bool AnswerSystemBox(SeenBox&)
{
    return false;
}

bool UnderWine()
{
    return false;
}
