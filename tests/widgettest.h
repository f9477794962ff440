#pragma once

// Shared by the widget tests: what a person sees of the error box, read from the real box.

#include "platform/errorbox.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

struct SeenBox {
    int count = 0;
    QString title;
    QString text;  // the whole message, as Ctrl+C copies it
    QString shown; // the text on the screen
    QRect frame;
};

// Runs `action`, answering every error box it opens by clicking OK with the mouse.
inline SeenBox AnswerBoxes(const std::function<void()>& action)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<ErrorBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        ++seen.count;
        seen.title = box->windowTitle();
        seen.text = box->Message();
        seen.shown = box->ShownText();
        seen.frame = box->frameGeometry();
        QTest::mouseClick(box->OkButton(), Qt::LeftButton);
    });
    poll.start();
    action();
    QTest::qWait(30); // a box opened by a queued event would show now
    return seen;
}
