#include "platform/displayprobe.h"

// Windows always has its display, and the program ships with its platform plugin.
std::vector<AnsweringDisplay> AnsweringDisplays()
{
    return {};
}
