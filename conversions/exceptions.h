#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The family of errors our layer raises. The application's error display shows the message;
// EAbort is the one it drops silently.
class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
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
