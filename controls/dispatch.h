#pragma once

#include <exception>
#include <functional>

// Runs an event handler; a form runs each of its buttons' handlers through it. Whatever a
// handler throws is caught here and handed to the error display, so no exception unwinds
// through Qt.
void Dispatch(const std::function<void()>& handler) noexcept;

// The error display Dispatch hands a caught error to: the application object's, set while it
// exists. With none set, the error is logged.
using ErrorDisplay = void (*)(std::exception_ptr error) noexcept;
void SetErrorDisplay(ErrorDisplay display);
