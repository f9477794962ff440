#pragma once

#include <functional>

// The one place where our controls run event handlers. Whatever a handler throws is caught
// here and handed to the application's error display, so no exception unwinds through Qt.
void Dispatch(const std::function<void()>& handler) noexcept;
