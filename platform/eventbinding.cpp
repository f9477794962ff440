/*
 * Looks the handler up once by its normalised signature and returns a closure that calls it by
 * index. The closure holds bare pointers, so form and sender must outlive it.
 */
#include "platform/eventbinding.h"

#include "conversions/exceptions.h"

#include <QMetaObject>
#include <QObject>

std::function<void()> BindHandler(QObject* form, const QString& name, QObject* sender)
{
    const QByteArray signature = QMetaObject::normalizedSignature((name + "(QObject*)").toUtf8());
    const int index = form->metaObject()->indexOfMethod(signature.constData());
    if (index < 0)
        throw Exception(
            QStringLiteral("The form %1 has no event handler %2").arg(form->objectName(), name));
    return [form, index, sender] {
        QObject* argument = sender;
        // Slot 0 is for a return value, unused here; arguments follow by address.
        void* arguments[] = {nullptr, &argument};
        form->qt_metacall(QMetaObject::InvokeMetaMethod, index, arguments);
    };
}
