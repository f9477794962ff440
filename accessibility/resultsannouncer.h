#pragma once

#include <QObject>

class Announcer;
class QWidget;

// Announces what a form's panels show, once an event that wrote one of them is over, as one
// message in the order the form creates them: "Total XP: 3000, For each: 750". The results
// may be far from the focus, and a screen reader would not read them otherwise. Each panel
// is named by the label whose buddy it is. It belongs to the form it watches.
class ResultsAnnouncer : public QObject {
    Q_OBJECT

public:
    explicit ResultsAnnouncer(QWidget* form);

private:
    void Announce();

    QWidget* form_;
    Announcer* announcer_;
    bool pending_ = false;
};
