#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

const QByteArray activate = "activate\n";
const QByteArray done = "ok\n";

void report(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Asks the instance listening at the path to bring its windows forward; true once it
// said it does.
bool askToActivate(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(activate);
    if (!socket.waitForBytesWritten(1000))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= done.size() && socket.waitForReadyRead(2000))
        reply += socket.readAll();
    return reply == done;
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Start SingleInstance::claim(const QString &runtimeFolder, const QString &dataFolder)
{
    if (runtimeFolder.isEmpty()) {
        report(QStringLiteral("No runtime folder: a later start will not find this one"));
        return Start::first;
    }
    // Named by the data folder, whose window state is what two instances would share.
    const QByteArray key =
        QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    const QString base =
        QDir(runtimeFolder).filePath(QStringLiteral("ostrel-") + QString::fromLatin1(key));
    m_lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Held for as long as the application runs, so never stale by its age; a lock whose
    // process is gone is.
    m_lock->setStaleLockTime(0);
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (m_lock->tryLock(0)) {
            listen(base + QStringLiteral(".socket"));
            return Start::first;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            report(QStringLiteral("The lock %1 cannot be taken: a later start will not find "
                                  "this one")
                       .arg(m_lock->fileName()));
            return Start::first;
        }
        // The holder may be starting and not listen yet, or be ending.
        if (askToActivate(base + QStringLiteral(".socket")))
            return Start::handedOver;
        if (clock.elapsed() > 5000)
            return Start::noAnswer;
        QThread::msleep(100);
    }
}

void SingleInstance::listen(const QString &socketPath)
{
    // A socket file left by a crashed instance goes first; with the lock held, none is
    // in use.
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        report(QStringLiteral("Cannot listen at %1 (%2): a later start will not find this one")
                   .arg(socketPath, m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
            // One that never asks is not waited for.
            QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
            answer(socket);
        }
    });
}

void SingleInstance::answer(QLocalSocket *socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > activate.size())
            socket->abort();
        return;
    }
    const QByteArray request = socket->readLine(activate.size() + 1);
    if (request == activate) {
        socket->write(done);
        socket->flush();
        emit activationRequested();
    }
    socket->disconnectFromServer();
}
