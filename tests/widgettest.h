#pragma once

// Shared by the widget tests: what a person sees of the error box, read from the real box:
// ours, or the system's message box where the windows are native Windows windows.

#include "controls/errorbox.h"

#include "testsystem.h"

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs `action`, answering every error box it opens by clicking OK with the mouse.
inline SeenBox AnswerBoxes(const std::function<void()>& action)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        if (AnswerSystemBox(seen))
            return;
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
