#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running application per data folder: two would each write the window state of
// their own windows over the other's. A start while one runs hands over to it, which
// brings its windows forward, and ends. The lock and the socket that find the running
// one live in the user's runtime folder; what a crashed one left there is taken over.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    enum class Start {
        // This process runs the application; later starts hand over to it.
        first,
        // The running one was told, and brings its windows forward; this one ends.
        handedOver,
        // One runs but did not answer within a few seconds.
        noAnswer,
    };

    // Called once, before the event loop runs: asking a running one may block for a few
    // seconds. Where the runtime folder cannot hold the lock, the application runs
    // without handover, and says so on standard output.
    Start claim(const QString &runtimeFolder, const QString &dataFolder);

signals:
    // A later start handed over.
    void activationRequested();

private:
    void listen(const QString &socketPath);
    void answer(QLocalSocket *socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
