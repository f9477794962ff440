#include "application/singleinstance.h"

#include "os/system.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <stdexcept>

namespace {

// What a later start says, and what the first copy answers once it has come to the front.
const QByteArray askToFront = "front\n";
const QByteArray broughtToFront = "ok\n";

// A copy that holds the lock may still be starting (between the lock and its socket): it is
// given this long to answer.
constexpr int answerMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), folder_(QDir::cleanPath(QDir(folder).absolutePath()))
{
    // On Unix a plain name is a socket in the shared temporary folder, on Windows a pipe
    // every session sees: the folder's digest keeps each user's, and each folder's, apart.
    const QByteArray digest =
        QCryptographicHash::hash(folder_.toUtf8(), QCryptographicHash::Sha256).toHex();
    serverName_ = QStringLiteral("wyrmtally-party-") + QString::fromLatin1(digest.left(24));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::Claim()
{
    if (!QDir().mkpath(folder_))
        return Start::Unguarded;
    lock_ = std::make_unique<QLockFile>(folder_ + QStringLiteral("/instance.lock"));
    // Stale only when its process is gone, however long a sheet stays open.
    lock_->setStaleLockTime(0);
    const QDeadlineTimer deadline(answerMs);
    while (!deadline.hasExpired()) {
        if (lock_->tryLock(0)) {
            Listen();
            return Start::First;
        }
        if (lock_->error() != QLockFile::LockFailedError)
            return Start::Unguarded;
        if (AskRunning(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000))))
            return Start::HandedOver;
        // Not listening yet, or ended in between: its lock goes with it.
        QThread::msleep(50);
    }
    throw std::runtime_error("The party sheet is already open, but its window does not answer");
}

void SingleInstance::Listen()
{
    // This copy holds the lock, so a socket of that name is a crashed copy's. (Qt on Linux
    // renames its new socket over an old one; where it binds in place, one would be in the way.)
    QLocalServer::removeServer(serverName_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == askToFront) {
                    emit Asked();
                    socket->write(broughtToFront);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    // Without its socket the program still runs; a later start then finds no answer.
    server_->listen(serverName_);
}

bool SingleInstance::AskRunning(int waitMs)
{
    const QDeadlineTimer deadline(qMax(waitMs, 1));
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return false;
    // This start came from the user, who may hand the front on to the copy that has the window.
    System::LetOthersComeToFront();
    socket.write(askToFront);
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
    return socket.readLine(64) == broughtToFront;
}
