#pragma once

#include <QString>

#include <exception>
#include <optional>

// Whether an EAbort is dropped, as for an event handler's deliberate stop, or shown like any
// other error, as at start-up where nothing else would say why the program ended.
enum class Abort { Silent, Shown };

// The text the error box shows for `error`, ending in a full stop where it ends in a letter,
// digit or quote; nothing for a silent abort.
std::optional<QString> ErrorText(std::exception_ptr error, Abort abort);
