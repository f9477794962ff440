#pragma once

#include <exception>
#include <string>
#include <string_view>

// The family of errors our layer raises. The application's error display shows the message;
// EAbort is the one it drops silently.
class Exception : public std::exception {
public:
    explicit Exception(std::u16string message);
    // From UTF-8, for messages written in the source.
    explicit Exception(std::string_view message);
    const std::u16string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    std::u16string message_;
    std::string utf8_;
};

// A text that a conversion refused.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A deliberate, silent stop of the current operation.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
