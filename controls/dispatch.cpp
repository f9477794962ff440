/*
 * Runs handlers so that what they throw goes to one replaceable display function, or to Qt's log
 * while none is set.
 */
#include "controls/dispatch.h"

#include <QtGlobal>

namespace {

ErrorDisplay errorDisplay = nullptr;

} // namespace

void Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        // The display must not throw: leaving this noexcept function by an exception ends the
        // program.
        if (errorDisplay)
            errorDisplay(std::current_exception());
        else
            qCritical("An event handler failed with no application to report it");
    }
}

void SetErrorDisplay(ErrorDisplay display)
{
    errorDisplay = display;
}
