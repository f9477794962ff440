/*
 * Runs a handler under a catch-all that reports any exception instead of passing it on.
 */
#include "application/dispatch.h"

#include "application/tapplication.h"

#include <QtGlobal>

#include <exception>

void Dispatch(const std::function<void()>& handler) noexcept
{
    try {
        handler();
    } catch (...) {
        // Null when no TApplication exists; the log then gets the failure.
        if (TApplication* application = Application())
            application->ShowError(std::current_exception(), Abort::Silent);
        else
            qCritical("An event handler failed with no application to report it");
    }
}
