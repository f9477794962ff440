#pragma once

#include <QString>

#include <functional>

class QObject;

// Finds the handler that a form description names, `void Name(QObject* Sender)` declared
// Q_INVOKABLE on the form, and returns a call of it for `sender`. The call goes straight to
// the form's generated dispatcher, so no Qt library frame lies between a throw and the
// control's catch. Raises Exception when the form has no such handler.
std::function<void()> BindHandler(QObject* form, const QString& name, QObject* sender);
