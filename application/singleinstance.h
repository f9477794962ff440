#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One copy of a program per data folder, so that one file has one window. The first start
// takes a lock file in the folder and listens on a local socket named after the folder's path
// (a user's own: another user's folder is another name); a later start finds the lock taken,
// asks the copy that holds it to come to the front and ends. A lock left by a copy that
// crashed is taken over (QLockFile knows its process is gone), and so is its socket.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Start {
        First,      // this copy holds the lock and listens: it opens the window
        HandedOver, // the copy that holds it was asked to come to the front: this one ends
        Unguarded,  // the folder takes no lock (read-only, say): this copy runs on its own
    };

    // `folder` is made if it is missing.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Throws when a copy holds the lock and does not answer within a few seconds.
    Start Claim();

signals:
    // A later start asked this copy to come to the front.
    void Asked();

private:
    void Listen();
    bool AskRunning(int waitMs);

    QString folder_;
    QString serverName_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};
