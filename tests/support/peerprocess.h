#pragma once

#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// The fake service in a process of its own, driven through its control lines. Each wait takes
// the earliest matching event line that no earlier wait took. Its file servers keep what they
// store in a temporary folder of this object's, which every start serves and which goes with
// the object, however the service ended.
class PeerProcess : public QObject
{
    Q_OBJECT

public:
    explicit PeerProcess(QObject *parent = nullptr);
    ~PeerProcess() override;

    // Starts the service on a loopback address of its own; false when it did not come up.
    // The event lines of an earlier start are dropped.
    bool start(const QStringList &arguments);
    // The same with the options of the README's first run (tools/bundled-service.sh) before
    // the given ones.
    bool startBundled(const QStringList &arguments);
    // Ends the service as the end of its control lines does, or at once as a crash would.
    void stop(bool kill = false);
    qint64 processId() const { return m_process.processId(); }
    QString storeFolder() const { return m_store.path(); }
    QString address() const { return m_address; }
    // The port actually listening for a requested one (0 asks the system to choose).
    quint16 port(quint16 requested = 0) const;
    bool failedToListen() const;

    void command(const QString &line);
    // The next event line starting with prefix, or an empty text after the time-out.
    QString waitFor(const QString &prefix, int timeoutMs = 10000);
    int count(const QString &prefix) const;
    QStringList lines() const { return m_lines; }

    // A loopback address other than 127.0.0.1, so that fixed ports do not collide between tests.
    static QString uniqueLoopback();

private:
    bool launch(const QString &program, const QStringList &before, const QStringList &arguments);
    void readLines();

    QTemporaryDir m_store;
    QProcess m_process;
    QString m_address;
    QStringList m_lines;
    QVector<bool> m_taken;
    QByteArray m_partial;
};
