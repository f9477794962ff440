#include "conversions/exceptions.h"
#include "platform/eventbinding.h"

#include <gtest/gtest.h>

#include <QObject>

#include <stdexcept>

namespace {

// A form with one handler, standing in for a window whose description names it.
class HandlerForm : public QObject {
    Q_OBJECT

public:
    QObject* lastSender = nullptr;
    Q_INVOKABLE void Thing1Click(QObject* Sender) { lastSender = Sender; }
    Q_INVOKABLE void Thing2Click(QObject*) { throw std::runtime_error("handler failed"); }
};

// Catches a handler called with the wrong sender, or not called at all.
TEST(BindHandler, CallsTheNamedHandlerWithItsSender)
{
    HandlerForm form;
    QObject button;
    BindHandler(&form, "Thing1Click", &button)();
    EXPECT_EQ(form.lastSender, &button);
}

// Catches an exception lost between the handler and its caller, which must catch it.
TEST(BindHandler, LetsTheHandlersErrorReachTheCaller)
{
    HandlerForm form;
    EXPECT_THROW(BindHandler(&form, "Thing2Click", nullptr)(), std::runtime_error);
}

// Catches a misspelt name in a form description passing unnoticed.
TEST(BindHandler, RefusesAnUnknownName)
{
    HandlerForm form;
    EXPECT_THROW(BindHandler(&form, "Thing3Click", nullptr), Exception);
}

} // namespace

#include "eventbinding_test.moc"
