#pragma once

// Shared by the widget tests: their main, and what a person sees of the error box, read from
// the real box: ours, or the system's message box where the windows are native Windows windows.

#include "application/tapplication.h"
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

// A widget test's main: the application object as the program makes it (with `title`, where
// the test reads it), on the default platform, then QTest's run of `Test`, which takes the
// names of test functions to run alone (`unit1_test startsAsDesigned`) and `-functions`.
template <typename Test> int WidgetTestMain(int argc, char* argv[], const QString& title = {})
{
    ChooseDefaultPlatform();
    TApplication application(argc, argv);
    if (!title.isEmpty())
        application.SetTitle(title);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
