#pragma once

#include <exception>
#include <optional>
#include <string>

// Whether an EAbort is dropped, as for an event handler's deliberate stop, or shown like any
// other error, as at start-up where nothing else would say why the program ended.
enum class Abort { Silent, Shown };

// The text the error box shows for `error`, with a full stop added where its last character
// sorts after the full stop in character-code order (a letter or a digit; not a quote, a
// comma or an exclamation mark); nothing for a silent abort.
std::optional<std::u16string> ErrorText(std::exception_ptr error, Abort abort);

// The same for the exception being handled, inside a catch block. It takes no exception_ptr:
// the WebAssembly exceptions of emscripten 3.1.69 never free an exception whose
// std::current_exception() was taken, which would keep every refused text for good.
std::optional<std::u16string> CurrentErrorText(Abort abort);
