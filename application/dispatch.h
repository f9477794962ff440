#pragma once

#include <functional>

// Runs an event handler; a form runs each of its handlers through it. Whatever a handler throws
// is caught here and handed to the application's error display, so no exception unwinds
// through Qt.
void Dispatch(const std::function<void()>& handler) noexcept;
