#pragma once

#include <QApplication>
#include <QLockFile>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
class QWidget;

// One running instance per user and application id: the first process holds a lock file and
// listens on a local socket that only its user can open; later processes hand a message over
// that socket and end. A lock left by a crashed primary is taken over by the next start.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(const QString &id, int &argc, char **argv);
    ~SingleApplication() override;

    QString id() const;
    bool isRunning() const;
    // For a primary that is about to end: retries for timeout ms to take its place. True when
    // this process is the primary now.
    bool becomePrimary(int timeout);
    bool sendMessage(const QString &message, int timeout = 5000);

    void setActivationWindow(QWidget *window);
    QWidget *activationWindow() const;

public slots:
    void activateWindow();

signals:
    void messageReceived(const QString &message);

private:
    void listen();
    void acceptConnections();
    void readMessage(QLocalSocket *socket);
    bool connectToPrimary(QLocalSocket &socket, int timeout) const;

    QString m_id;
    QString m_basePath;
    QLockFile m_lock;
    bool m_running = false;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
};
