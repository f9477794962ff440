/*
 * Every caption write on a watched panel leads to one queued pass that rereads all the panels and
 * hands the announcer a single joined text.
 */
#include "accessibility/resultsannouncer.h"

#include "accessibility/announcer.h"
#include "controls/tpanel.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <utility>

ResultsAnnouncer::ResultsAnnouncer(QWidget* form)
    : QObject(form), form_(form), announcer_(new Announcer(form, this))
{
    // Only panels that exist by now are connected, so the form must create them first.
    for (TPanel* panel : form_->findChildren<TPanel*>())
        connect(panel, &TPanel::CaptionWritten, this, [this] {
            // Three captions written in one handler queue one call: the first sets pending_, the
            // others find it true.
            if (!std::exchange(pending_, true))
                QMetaObject::invokeMethod(this, &ResultsAnnouncer::Announce, Qt::QueuedConnection);
        });
}

void ResultsAnnouncer::Announce()
{
    pending_ = false;
    QStringList results;
    const QList<QLabel*> labels = form_->findChildren<QLabel*>();
    for (TPanel* panel : form_->findChildren<TPanel*>()) {
        if (panel->Caption().isEmpty())
            continue;
        const auto label = std::find_if(labels.begin(), labels.end(),
                                        [panel](QLabel* l) { return l->buddy() == panel; });
        results << (label == labels.end() ? QString() : (*label)->text() + u' ') + panel->Caption();
    }
    announcer_->Announce(results.join(QStringLiteral(", ")));
}
